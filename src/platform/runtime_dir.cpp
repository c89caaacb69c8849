#include "platform/runtime_dir.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/windows_dir.h"

namespace brimlet::platform {

namespace {

// A directory of the user's own with mode 0700: the folder itself, not what a symbolic link
// points to.
bool isPrivate(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 07777) == 0700;
}

}  // namespace

QString PrivateRuntimeDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivate(QFile::encodeName(runtime)))
        return QDir::cleanPath(runtime);

    const QString windows = WindowsDirectoryNative();
    if (windows.isEmpty())
        return QString();
    const QString dir = windows + "/run";
    const QByteArray path = QFile::encodeName(dir);
    // mkdir follows no symbolic link in the last component, and the umask may take bits
    // away: the mode is set on the folder opened without following a link, once it is known
    // to be the user's own directory.
    ::mkdir(path.constData(), 0700);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 07777) != 0700)
            ::fchmod(fd, 0700);
        ::close(fd);
    }
    return isPrivate(path) ? dir : QString();
}

}  // namespace brimlet::platform

#include "platform/windows_dir.h"

#include <QDir>

#include "common/drive_map.h"
#include "platform/dos_drives.h"

namespace brimlet::platform {

QString WindowsDirectoryNative() {
    // The XDG Base Directory rules ignore a relative XDG_CONFIG_HOME. One where the folder
    // cannot be had (a file in the way, a parent that cannot be written) is ignored as well:
    // the settings and the list-file and extract-to fallbacks would otherwise point at a
    // folder that does not exist. A folder that exists is used even when it is read-only, so
    // the saved settings are still read.
    const QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(base)) {
        QString dir = QDir::cleanPath(base + "/brimlet");
        if (QDir().mkpath(dir))
            return dir;
    }
    const std::string home = drives::HomeDirectory();
    if (home.empty())
        return QString();
    QString dir = QDir::cleanPath(QString::fromUtf8(home) + "/.config/brimlet");
    QDir().mkpath(dir);
    return dir;
}

QString GetWindowsDirectory() {
    const QString native = WindowsDirectoryNative();
    if (native.isEmpty())
        return QString();
    return DosDrives::instance().toDos(native).value_or(QString());
}

}  // namespace brimlet::platform

#include "platform/windows_dir.h"

#include <QDir>

#include "platform/dos_drives.h"

namespace brimlet::platform {

QString WindowsDirectoryNative() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    QString dir = QDir::cleanPath(base + "/brimlet");
    QDir().mkpath(dir);
    return dir;
}

QString GetWindowsDirectory() {
    return DosDrives::instance().toDos(WindowsDirectoryNative()).value_or(QString());
}

}  // namespace brimlet::platform

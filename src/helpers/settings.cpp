/*
 * Reads settings through the platform's profile calls and reduces them to usable values.
 */
#include "helpers/settings.h"

#include "platform/dos_drives.h"
#include "platform/profile.h"
#include "platform/windows_dir.h"

namespace brimlet::helpers {

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& fileName) {
    return platform::GetPrivateProfileString(section, key, defaultValue, 255, fileName);
}

QString WindowsDirectory() {
    QString dir = platform::GetWindowsDirectory().left(254);
    if (dir.isEmpty())
        return platform::DosDrives::instance().currentDirectory();
    // The length test spares a root such as "C:\", which would otherwise become "C:".
    if (dir.size() > 3 && dir.endsWith('\\'))
        dir.chop(1);
    return dir;
}

// With 1 and 2 allowed, " 2 " gives 2, while "2x" and "7" give the fallback, which is not itself
// checked against the list.
int SettingChoice(const QString& value, std::initializer_list<int> allowed, int fallback) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok)
        return fallback;
    for (int a : allowed) {
        if (a == n)
            return n;
    }
    return fallback;
}

}  // namespace brimlet::helpers

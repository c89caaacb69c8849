#pragma once

// The settings file "BRIMLET.INI" in the Windows directory, and how its values are read.

#include <QString>

#include <initializer_list>

namespace brimlet::helpers {

inline const QString kSettingsFile = QStringLiteral("BRIMLET.INI");

// One key of a private profile file, as the 255-character buffer of the platform call gives
// it (values longer than 254 characters come back cut); the default when it is missing.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& fileName);

// The Windows directory without a trailing backslash; when it has no DOS form (no drive
// holds it), the current directory.
QString WindowsDirectory();

// The integer a setting holds when it is one of `allowed`; otherwise `fallback`. Text,
// an empty value or another number falls back, so a damaged file gives the defaults.
int SettingChoice(const QString& value, std::initializer_list<int> allowed, int fallback);

}  // namespace brimlet::helpers

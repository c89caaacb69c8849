#pragma once

// Private profile (INI) files with the Windows semantics: names without regard to case,
// values with their blanks and one pair of quotes removed, and writes that change only the
// key's own line and replace the file atomically. Backslashes are ordinary characters.

#include <QString>

namespace brimlet::platform {

// The file a profile file name stands for: a name without a folder lives in the Windows
// directory (its case matched against the files there); a name with a folder is a DOS-form
// path, or a native one when it starts with '/'. Empty when it maps to no drive, or when it
// has no folder and there is no Windows directory (no home folder).
QString ProfileFileNative(const QString& fileName);

// The key's value, or `defaultValue` when the file, section or key is missing; at most
// bufferSize - 1 characters of it, as the caller's buffer would hold.
QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, int bufferSize,
                                const QString& fileName);

// Sets the key, creating the file and the section as needed. False when the file cannot be
// read or written (the old file is then left as it was) or the names cannot be written,
// with the reason in *error when given.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName, QString* error = nullptr);

}  // namespace brimlet::platform

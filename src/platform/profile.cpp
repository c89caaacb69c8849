/*
 * Maps a profile name to a native path, reads the whole file and lets IniDocument look up or
 * change the key. Nothing is cached between calls, so each read sees the file as it is on disk. A
 * write parses the current bytes, changes the document in memory and replaces the file as its last
 * step, so earlier failures leave the disk untouched.
 */
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/dos_drives.h"
#include "platform/ini_document.h"
#include "platform/windows_dir.h"

namespace brimlet::platform {

namespace {

// A drive prefix such as "C:x.ini" counts as a folder even without a slash.
bool hasFolder(const QString& name) {
    return name.contains('\\') || name.contains('/') ||
           (name.size() >= 2 && name[1] == ':' && name[0].isLetter());
}

// The file's bytes; an empty array for a missing file, nothing when it cannot be read (the
// system's reason in *error when given).
std::optional<QByteArray> readBytes(const QString& path, QString* error = nullptr) {
    QFileInfo info(path);
    // Missing is not a failure: a read then falls back to the default and a write starts a new
    // document.
    if (!info.exists())
        return QByteArray();
    QFile f(path);
    if (info.isDir()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EISDIR));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

}  // namespace

QString ProfileFileNative(const QString& fileName) {
    if (fileName.isEmpty())
        return QString();
    // Tested before hasFolder, which would also accept a '/' and send the native path through the
    // drive map.
    if (fileName.startsWith('/'))
        return QDir::cleanPath(fileName);
    if (hasFolder(fileName))
        return DosDrives::instance().toNative(fileName);
    const QString dir = WindowsDirectoryNative();
    if (dir.isEmpty())
        return QString();
    auto found =
        brimlet::drives::findEntryIgnoringCase(toNativePath(dir), fileName.toUtf8().toStdString());
    // An existing file's own spelling is used, so a write does not create a second file differing
    // in case. Otherwise the name is taken as given.
    return dir + '/' + (found ? QString::fromUtf8(*found) : fileName);
}

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, int bufferSize,
                                const QString& fileName) {
    QString result = defaultValue;
    const QString path = ProfileFileNative(fileName);
    if (!path.isEmpty()) {
        if (auto bytes = readBytes(path)) {
            result = IniDocument::parse(*bytes).value(section, key).value_or(defaultValue);
        }
    }
    if (bufferSize <= 0)
        return QString();
    // One place is kept for the terminator: with a buffer size of 5, "abcdefg" becomes "abcd". The
    // default value is cut in the same way.
    if (result.size() >= bufferSize) {
        result.truncate(bufferSize - 1);
        // Never leave half of a surrogate pair behind.
        if (!result.isEmpty() && result.back().isHighSurrogate())
            result.chop(1);
    }
    return result;
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName, QString* error) {
    const QString path = ProfileFileNative(fileName);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no folder can hold it (no drive, or no home folder)");
        return false;
    }
    // An unreadable file ends the call here; treating it as empty would replace its other keys.
    auto bytes = readBytes(path, error);
    if (!bytes)
        return false;
    IniDocument doc = bytes->isEmpty() ? IniDocument() : IniDocument::parse(*bytes);
    if (!doc.setValue(section, key, value)) {
        if (error)
            *error = QStringLiteral("the name or the value cannot be written as one line");
        return false;
    }
    return ReplaceFileAtomically(path, doc.toBytes(), error);
}

}  // namespace brimlet::platform

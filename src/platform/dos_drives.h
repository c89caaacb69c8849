#pragma once

// DOS-form paths on the native file system, as the rest of the program sees them: the drive
// map, the current drive with a current directory per drive, file attributes and the
// find-first query. One instance per process, as the current directory is per process.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <optional>

#include "common/drive_map.h"

namespace brimlet::platform {

// DOS attribute bits.
enum DosAttribute : int {
    AttrNormal = 0,
    AttrReadOnly = 1,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrDirectory = 16,
    AttrArchive = 32,
};

class DosDrives {
public:
    // The process's drives. Built from the environment (BRIMLET_DRIVES) on first use.
    static DosDrives& instance();

    // Replaces the map and forgets the current directories (tests, and a changed map).
    void reset(brimlet::drives::DriveMap map);

    const brimlet::drives::DriveMap& map() const { return map_; }

    // The drive letters, upper case, in order.
    QString letters() const;
    // "c: [/home/ann]": what a drive chooser shows for a drive.
    QString chooserText(QChar letter) const;
    // The native root of a drive, or an empty string when it is not mapped.
    QString nativeRoot(QChar letter) const;

    // DOS form to native path; empty when the drive is not mapped.
    QString toNative(const QString& dos) const;
    // Native path to DOS form; nothing when no drive holds it or it has a '\' in a name.
    std::optional<QString> toDos(const QString& native) const;

    // The current drive (upper case letter) and the current directory of a drive (DOS form,
    // "C:\" at first). `currentDirectory()` is that of the current drive.
    QChar currentDrive() const { return currentDrive_; }
    QString currentDirectory(QChar drive = QChar()) const;
    // Makes the folder's drive current and the folder that drive's current directory, and
    // sets the process's working directory to it. False when the folder does not exist.
    bool setCurrentDirectory(const QString& dos);

    // DOS attributes of a path: directory, hidden (a name starting with "."), system
    // (anything that is neither a regular file nor a directory), read-only (no write
    // permission), archive (regular files). Nothing when the path does not exist.
    // A drive root ("C:\" or "C:") is a directory when its native root exists.
    std::optional<int> attributes(const QString& dos) const;

    // The entries of a DOS folder (native names that can be shown in DOS form), not "." or
    // "..", in the file system's order.
    struct Entry {
        QString name;
        int attributes;
    };
    std::vector<Entry> list(const QString& dosFolder) const;

private:
    DosDrives();
    std::filesystem::path currentNative(const brimlet::drives::Drive& drive) const;
    std::optional<int> nativeAttributes(const std::filesystem::path& p) const;

    brimlet::drives::DriveMap map_;
    QChar currentDrive_;
    std::map<char, std::filesystem::path> currentDirs_;  // native, per drive letter
};

// Native paths are bytes; these convert them to and from QString (UTF-8, as the locale is).
QString fromNative(const std::filesystem::path& p);
std::filesystem::path toNativePath(const QString& s);

}  // namespace brimlet::platform

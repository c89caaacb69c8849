/*
 * Answers questions about DOS-form paths. The existence tests and DiskCase go through the shared
 * DosDrives object, while the other routines work on the text alone and never touch the disk. The
 * text routines do not check that a path exists or is well formed.
 */
#include "helpers/path_helpers.h"

#include "helpers/messages.h"
#include "helpers/process_values.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"

using brimlet::platform::DosDrives;

namespace brimlet::helpers {

namespace {

bool isBareDrive(const QString& p) {
    return p.size() == 2 && p[1] == ':' && p[0].isLetter();
}

}  // namespace

bool DirectoryExists(const QString& path) {
    QString p = path;
    // A bare "C:" must be refused here, before the chop below turns "C:\" into the same text.
    if (p.isEmpty() || p.endsWith(':'))
        return false;
    // Just one backslash goes; a lone "\" becomes empty and is refused next.
    if (p.endsWith('\\'))
        p.chop(1);
    if (p.isEmpty())
        return false;
    // What is left of "C:\" is the drive itself: its root.
    if (isBareDrive(p))
        p += '\\';
    auto attrs = DosDrives::instance().attributes(p);
    return attrs && (*attrs & platform::AttrDirectory);
}

bool CheckDirectory(const QString& path, QWidget* parent) {
    if (DirectoryExists(path))
        return true;
    ShowStop(parent, texts::DirectoryNotFound(path));
    return false;
}

bool FileExists(const QString& name) {
    if (name.trimmed().isEmpty())
        return false;
    if (name.contains('*') || name.contains('?'))
        return false;
    auto attrs = DosDrives::instance().attributes(name);
    if (!attrs)
        return false;
    // The read-only bit is left out of the mask, so read-only files pass.
    const int excluded = platform::AttrDirectory | platform::AttrHidden | platform::AttrSystem;
    return (*attrs & excluded) == 0;
}

// Cuts at the first dot, not the last: "A.B.CAB" gives "A" and ".CFG" an empty string. Without a
// backslash, lastIndexOf gives -1 and the whole text is kept.
QString FileBaseName(const QString& path) {
    QString kept = path.mid(path.lastIndexOf('\\') + 1);
    qsizetype dot = kept.indexOf('.');
    return dot < 0 ? kept : kept.left(dot);
}

// A trailing backslash is merely removed: "C:\CABS\" gives "C:\CABS", not its parent. "C:\A.CAB"
// gives "C:", without the root's backslash, and a plain "A.CAB" an empty string.
QString ParentDirectory(const QString& path) {
    if (path.isEmpty())
        return path;
    if (path.endsWith('\\'))
        return path.left(path.size() - 1);
    if (path.endsWith(':'))
        return path;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == '\\')
            return path.left(i);
        if (path[i] == ':')
            return path.left(i + 1);
    }
    return QString();
}

QString AddBackslash(const QString& path) {
    return path.endsWith('\\') ? path : path + '\\';
}

// Goes to the native path and back to pick up the spelling on disk; if either step fails, the path
// returns as given.
QString DiskCase(const QString& path) {
    const DosDrives& drives = DosDrives::instance();
    const QString native = drives.toNative(path);
    if (native.isEmpty())
        return path;
    const std::optional<QString> onDisk = drives.toDos(native);
    if (!onDisk)
        return path;
    // A trailing backslash (a folder given as "C:\CABS\") stays.
    if (path.endsWith(u'\\') && !onDisk->endsWith(u'\\'))
        return *onDisk + u'\\';
    return *onDisk;
}

}  // namespace brimlet::helpers

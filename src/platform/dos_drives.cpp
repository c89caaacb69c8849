/*
 * Resolves DOS-form paths through one process-wide drive map and reports what lies behind them on
 * the native file system. Lookups turn the path into a native one with toNative first, and an
 * unmapped path comes back as an empty string that callers treat as absent. The current drive and
 * the per-drive directories are shared state that feeds this resolution, so changing the directory
 * alters what later relative paths mean. Attributes and listings both end in nativeAttributes,
 * which keeps their bits consistent.
 */
#include "platform/dos_drives.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;
using brimlet::drives::DriveMap;

namespace brimlet::platform {

QString fromNative(const fs::path& p) {
    return QString::fromUtf8(p.string());
}

fs::path toNativePath(const QString& s) {
    return fs::path(s.toUtf8().toStdString());
}

DosDrives& DosDrives::instance() {
    static DosDrives drives;
    return drives;
}

DosDrives::DosDrives() {
    reset(DriveMap::fromEnvironment());
}

// The remembered directories belong to the old map and are dropped with it. The process's working
// directory is left where it is.
void DosDrives::reset(DriveMap map) {
    map_ = std::move(map);
    currentDirs_.clear();
    const auto& drives = map_.drives();
    const auto* c = map_.find('C');
    // C is preferred, then the first mapped drive; with an empty map the current drive is a null
    // QChar.
    currentDrive_ = c ? QChar('C') : (drives.empty() ? QChar() : QChar(drives.front().letter));
}

QString DosDrives::letters() const {
    QString out;
    for (const auto& d : map_.drives())
        out += QChar(d.letter);
    return out;
}

QString DosDrives::chooserText(QChar letter) const {
    const auto* d = map_.find(char(letter.toLatin1()));
    if (!d)
        return QString();
    return QString("%1: [%2]").arg(letter.toLower()).arg(fromNative(d->root));
}

QString DosDrives::nativeRoot(QChar letter) const {
    const auto* d = map_.find(char(letter.toLatin1()));
    return d ? fromNative(d->root) : QString();
}

fs::path DosDrives::currentNative(const brimlet::drives::Drive& drive) const {
    auto it = currentDirs_.find(drive.letter);
    // A drive whose directory was never set stands at its root.
    return it == currentDirs_.end() ? drive.root : it->second;
}

QString DosDrives::toNative(const QString& dos) const {
    // The callback supplies the current directory of whichever drive the map asks about.
    auto native = map_.toNative(dos.toUtf8().toStdString(), char(currentDrive_.toLatin1()),
                                [this](const auto& d) { return currentNative(d); });
    return native ? fromNative(*native) : QString();
}

std::optional<QString> DosDrives::toDos(const QString& native) const {
    auto dos = map_.toDos(toNativePath(native));
    if (!dos)
        return std::nullopt;
    return QString::fromUtf8(*dos);
}

QString DosDrives::currentDirectory(QChar drive) const {
    QChar letter = drive.isNull() ? currentDrive_ : drive.toUpper();
    const auto* d = map_.find(char(letter.toLatin1()));
    if (!d)
        return QString();
    // Directories are stored in native form, so the DOS form is worked out on each call; the
    // drive's root is the answer when no DOS form exists.
    return toDos(fromNative(currentNative(*d))).value_or(QString(letter) + ":\\");
}

bool DosDrives::setCurrentDirectory(const QString& dos) {
    auto attrs = attributes(dos);
    if (!attrs || !(*attrs & AttrDirectory))
        return false;
    auto parts = brimlet::drives::splitDos(dos.toUtf8().toStdString());
    QChar letter = parts.drive ? QChar(parts.drive) : currentDrive_;
    const auto* d = map_.find(char(letter.toLatin1()));
    if (!d)
        return false;
    // Resolved before any member changes, since a relative path has to be read against the old
    // drive and directory.
    fs::path native = toNativePath(toNative(dos));
    // The step that can still fail comes before the two assignments, so a failed chdir leaves the
    // recorded state matching the process.
    if (::chdir(native.c_str()) != 0)
        return false;
    currentDrive_ = letter;
    currentDirs_[d->letter] = native;
    return true;
}

std::optional<int> DosDrives::attributes(const QString& dos) const {
    QString native = toNative(dos);
    if (native.isEmpty())
        return std::nullopt;
    return nativeAttributes(toNativePath(native));
}

std::optional<int> DosDrives::nativeAttributes(const fs::path& p) const {
    struct stat st {};
    // stat follows symbolic links: a link to a folder counts as a directory, and a dangling link
    // gives nothing, which also drops it from list().
    if (::stat(p.c_str(), &st) != 0)
        return std::nullopt;
    int attrs = 0;
    if (S_ISDIR(st.st_mode)) {
        attrs |= AttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        attrs |= AttrArchive;
    } else {
        attrs |= AttrSystem;
    }
    // A drive root is never hidden, whatever its native name.
    bool isRoot = false;
    for (const auto& d : map_.drives())
        isRoot = isRoot || d.root == p;
    std::string name = p.filename().string();
    if (!isRoot && !name.empty() && name[0] == '.')
        attrs |= AttrHidden;
    // No write bit at all counts for root too, who may write anything.
    bool noWriteBits = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // access() covers the current user's rights, the mode bits the case of root. A regular file
    // ".x" with mode 0444 gets 32 + 2 + 1 = 35.
    if (noWriteBits || ::access(p.c_str(), W_OK) != 0)
        attrs |= AttrReadOnly;
    return attrs;
}

std::vector<DosDrives::Entry> DosDrives::list(const QString& dosFolder) const {
    std::vector<Entry> out;
    QString native = toNative(dosFolder);
    if (native.isEmpty())
        return out;
    std::error_code ec;
    // A folder without read permission yields an empty listing, just as a missing one does.
    fs::directory_iterator it(toNativePath(native), fs::directory_options::skip_permission_denied,
                              ec);
    if (ec)
        return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        if (name.find('\\') != std::string::npos)
            continue;  // cannot be written in DOS form
        if (auto attrs = nativeAttributes(it->path())) {
            out.push_back({QString::fromUtf8(name), *attrs});
        }
    }
    return out;
}

}  // namespace brimlet::platform

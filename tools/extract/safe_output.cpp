/*
 * Stored names become path components, components become an open folder descriptor, and a
 * temporary file in that folder becomes the final file. Destination::open comes first; folderFor
 * then yields the descriptor that createTemp, PendingFile and entryExists work in. PendingFile
 * only borrows that descriptor, so it must stay open until the file is committed or destroyed.
 * Destination keeps its folder descriptors and first-seen spellings between calls.
 */
#include "safe_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brimlet::extract {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only A-Z change; other bytes pass through, so folders differing in the case of a non-ASCII
// letter stay separate.
std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

std::string errorText(int err) {
    return std::strerror(err);
}

}  // namespace

// ".." is dropped, not resolved: "C:\a\..\b" gives {"a", "b"}. The result is empty when nothing
// usable remains, as for "" or "..\".
std::vector<std::string> safeComponents(std::string_view name) {
    if (name.size() >= 2 && isLetter(name[0]) && name[1] == ':')
        name.remove_prefix(2);
    std::vector<std::string> parts;
    size_t start = 0;
    // start may equal the size after a trailing separator; substr then gives an empty piece, which
    // is dropped, and the next start ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view comp = name.substr(start, end - start);
        if (!comp.empty() && comp != "." && comp != "..")
            parts.emplace_back(comp);
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> Destination::open(const std::filesystem::path& dir,
                                             std::optional<Destination>& out) {
    std::error_code ec;
    // ec goes unread because a folder that could not be created makes the open below fail.
    std::filesystem::create_directories(dir, ec);  // the user's own folder may be a link
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return dir.string() + ": cannot open the destination folder (" + errorText(errno) + ")";
    out.emplace(Destination(UniqueFd(fd)));
    return std::nullopt;
}

// The descriptor stored in fd still belongs to this object, and a later call may close it, so
// finish with it before asking for another folder.
std::optional<std::string> Destination::folderFor(const std::vector<std::string>& folders,
                                                  int& fd) {
    if (folders.empty()) {
        fd = root_.get();
        return std::nullopt;
    }
    std::string key;
    for (const std::string& f : folders) {
        if (!key.empty())
            key += '/';
        key += folded(f);
    }
    if (auto it = open_.find(key); it != open_.end()) {
        fd = it->second.get();
        return std::nullopt;
    }
    // spelled_ is kept, so after "Docs" a later "DOCS" still reopens "Docs" instead of creating a
    // second folder.
    if (open_.size() >= 64)
        open_.clear();  // stay far below the descriptor limit

    int parent = root_.get();
    UniqueFd current;
    std::string prefix;
    std::string shown;
    for (const std::string& f : folders) {
        if (!prefix.empty())
            prefix += '/';
        prefix += folded(f);
        auto [spell, fresh] = spelled_.try_emplace(prefix, f);
        const std::string& name = spell->second;
        if (!shown.empty())
            shown += '\\';
        shown += name;
        // EEXIST may also mean a file or link has the name; the openat below tells them apart.
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
            return shown + ": cannot create folder (" + errorText(errno) + ")";
        }
        int next = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int err = errno;
            if (err == ELOOP || err == ENOTDIR) {
                return shown + ": is a symbolic link or not a folder; not followed";
            }
            return shown + ": cannot open folder (" + errorText(err) + ")";
        }
        // current owns the newest folder while parent is just its number, so the old parent is
        // replaced only after its child is open.
        current = UniqueFd(next);
        parent = next;
        // Keep every opened prefix: the next file usually lives in the same folders.
        if (prefix != key) {
            // current moves on at the next step, so the cache needs its own duplicate. A failed
            // duplicate costs only a later reopen.
            int dupFd = ::fcntl(next, F_DUPFD_CLOEXEC, 0);
            if (dupFd >= 0)
                open_[prefix] = UniqueFd(dupFd);
        }
    }
    fd = current.get();
    open_[key] = std::move(current);
    return std::nullopt;
}

std::optional<std::string> Destination::createTemp(int dirFd, std::string& name, UniqueFd& fd) {
    // O_EXCL refuses a name already present, and the counter never repeats within this object, so
    // each retry tries a new name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".brimlet-extract-" + std::to_string(::getpid()) + "-" +
               std::to_string(tempCounter_++) + ".tmp";
        int f = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0666);
        if (f >= 0) {
            fd = UniqueFd(f);
            return std::nullopt;
        }
        if (errno != EEXIST)
            return "cannot create a temporary file (" + errorText(errno) + ")";
    }
    return "cannot create a temporary file (too many left behind)";
}

PendingFile::~PendingFile() {
    if (!done_) {
        fd_.reset();
        ::unlinkat(dirFd_, temp_.c_str(), 0);
    }
}

int PendingFile::commit(const std::string& leaf, bool replace) {
    // Closing comes before the rename because a delayed write error may surface only here. The
    // descriptor is released even on failure, so it is not closed twice, and done_ stays false so
    // the destructor removes the temporary file.
    if (::close(fd_.get()) != 0) {
        int err = errno;
        (void)fd_.release();
        return err;
    }
    (void)fd_.release();
    int rc = replace ? ::renameat(dirFd_, temp_.c_str(), dirFd_, leaf.c_str())
                     : ::renameat2(dirFd_, temp_.c_str(), dirFd_, leaf.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
        rc = ::linkat(dirFd_, temp_.c_str(), dirFd_, leaf.c_str(), 0);
        // The link leaves two names for one file, so the temporary one is removed.
        if (rc == 0)
            ::unlinkat(dirFd_, temp_.c_str(), 0);
    }
    if (rc != 0)
        return errno;
    done_ = true;
    return 0;
}

// A dangling link counts as existing. isDirectory is written only when the result is true.
bool entryExists(int dirFd, const std::string& leaf, bool* isDirectory) {
    struct stat st {};
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

}  // namespace brimlet::extract

/*
 * Cuts stored names into components, opens the folders for them below the destination and gives
 * finished files their names there. Destination::open yields the root, and folderFor walks down
 * from it, keeping open folders for later files. createPending then makes a nameless or temporary
 * file in such a folder, and PendingFile::commit links or renames it to its real name. A
 * PendingFile holds a plain pointer to its Destination and a borrowed folder descriptor, so both
 * must outlive it.
 */
#include "safe_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/ascii.h"
#include "stale_temps.h"

namespace brimlet::tool {

namespace {

std::string errorText(int err) {
    return std::strerror(err);
}

}  // namespace

// `C:\a\..\b/c.txt` gives a, b, c.txt: `..` is dropped, not resolved, so `a` stays. A name made
// only of dropped parts gives an empty list.
std::vector<std::string> safeComponents(std::string_view name) {
    if (name.size() >= 2 && common::isAsciiLetter(name[0]) && name[1] == ':')
        name.remove_prefix(2);
    std::vector<std::string> parts;
    size_t start = 0;
    // `start` may equal the size once, after a trailing separator or for an empty name; that last
    // component is empty and dropped. Otherwise `end + 1` passes the size and ends the loop.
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
    // The user's own path: links in it are followed. Folders passed through need no reading.
    UniqueFd at(::open(dir.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at.valid())
        return dir.string() + ": cannot open the destination folder (" + errorText(errno) + ")";
    // Cleared once a component turns out to be missing; folderFor then does not look for stale
    // temporaries in the root.
    bool existed = true;
    std::vector<std::string> parts;
    for (const auto& part : dir.relative_path()) {
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        const int flags = (i + 1 == parts.size() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
        int next = ::openat(at.get(), name, flags);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is no failure here: another process may have made the folder since the
            // openat, and the second openat decides.
            if (::mkdirat(at.get(), name, 0777) != 0 && errno != EEXIST) {
                return dir.string() + ": cannot create the destination folder (" +
                       errorText(errno) + ")";
            }
            existed = false;
            next = ::openat(at.get(), name, flags);
        }
        if (next < 0)
            return dir.string() + ": cannot open the destination folder (" + errorText(errno) + ")";
        at = UniqueFd(next);
    }
    // A path such as `.` or `/` leaves no components, so `at` is still the O_PATH descriptor and
    // is replaced by a readable one.
    if (parts.empty()) {
        at = UniqueFd(::open(dir.is_absolute() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!at.valid())
            return dir.string() + ": cannot open the destination folder (" + errorText(errno) + ")";
    }
    out.emplace(std::move(at), existed);
    return std::nullopt;
}

namespace {

// Why the folder `name` in `parentFd` could not be opened (errno `err`): what is in the way.
std::string whyNotOpened(int parentFd, const std::string& name, const std::string& shown, int err) {
    // For a folder opened with O_DIRECTORY and O_NOFOLLOW the errno alone does not tell a link
    // from a file, so the entry itself is looked at.
    if (err == ELOOP || err == ENOTDIR) {
        struct stat st {};
        if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return shown + ": is a symbolic link; not followed";
            if (S_ISREG(st.st_mode))
                return shown + ": is a file, not a folder";
        }
        return shown + ": is not a folder";
    }
    return shown + ": cannot open folder (" + errorText(err) + ")";
}

}  // namespace

std::optional<std::string> Destination::folderFor(const std::vector<std::string>& folders,
                                                  DirHandle& dir) {
    if (folders.empty()) {
        // Runs outside folderLock_; call_once makes other threads that ask for the root wait until
        // the cleaning is finished.
        std::call_once(rootCleaned_, [this] {
            if (rootExisted_)
                removeStaleTemporaries(root_->get());
        });
        dir = root_;
        return std::nullopt;
    }
    std::lock_guard guard(folderLock_);
    // Folders `Docs`, `Sub` give the key `docs/sub`. Components from safeComponents contain no
    // '/', so different paths cannot share a key.
    std::string key;
    for (const std::string& f : folders) {
        if (!key.empty())
            key += '/';
        key += common::toAsciiLower(f);
    }
    if (auto it = open_.find(key); it != open_.end()) {
        dir = it->second;
        clean(*dir, key);
        return std::nullopt;
    }
    // Stay within the descriptor limit; handles still in use stay open until released.
    if (open_.size() >= cacheMax_)
        open_.clear();

    DirHandle parent = root_;
    std::string prefix;
    std::string shown;
    for (const std::string& f : folders) {
        if (!prefix.empty())
            prefix += '/';
        prefix += common::toAsciiLower(f);
        // try_emplace keeps the first spelling: once `Docs` is recorded under `docs`, a later
        // `DOCS` is also made and opened as `Docs`.
        const std::string& name = spelled_.try_emplace(prefix, f).first->second;
        if (!shown.empty())
            shown += '\\';
        shown += name;
        if (auto it = open_.find(prefix); it != open_.end()) {
            parent = it->second;
            continue;
        }
        // EEXIST says only that the name is taken, by any kind of entry; the openat below decides
        // whether it is a real folder.
        if (::mkdirat(parent->get(), name.c_str(), 0777) == 0) {
            made_[prefix] = true;
        } else if (errno != EEXIST) {
            return shown + ": cannot create folder (" + errorText(errno) + ")";
        }
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(parent->get(), name.c_str(), flags);
        // Clearing the cache cannot close the folder being worked in, because `parent` holds its
        // own reference to it.
        if (next < 0 && (errno == EMFILE || errno == ENFILE)) {
            open_.clear();  // out of descriptors: let go of the folders no file needs now
            next = ::openat(parent->get(), name.c_str(), flags);
        }
        if (next < 0)
            return whyNotOpened(parent->get(), name, shown, errno);
        parent = std::make_shared<const OpenFolder>(UniqueFd(next));
        open_[prefix] = parent;  // the next file usually lives in the same folders
    }
    dir = parent;
    // Only the last folder is cleaned, since the file goes there; those passed through wait until
    // a file asks for them.
    clean(*dir, key);
    return std::nullopt;
}

// Needs folderLock_, which guards both `cleaned` and made_. The flag goes away with its handle
// when the cache is cleared; the made_ entry stays, so a reopened folder is not searched again.
void Destination::clean(const OpenFolder& dir, const std::string& key) {
    if (dir.cleaned)
        return;
    dir.cleaned = true;
    // A folder this run made holds nothing stale; made_ also remembers the folders cleaned.
    auto [it, added] = made_.try_emplace(key, false);
    if (added)
        removeStaleTemporaries(dir.get());
}

void Destination::spellFolders(const std::vector<std::string>& path) {
    std::lock_guard guard(folderLock_);
    std::string prefix;
    // The path `Docs`, `Sub`, `a.txt` records `docs` and `docs/sub`. Writing the test as `i + 1 <`
    // also keeps an empty path from wrapping below zero.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (!prefix.empty())
            prefix += '/';
        prefix += common::toAsciiLower(path[i]);
        spelled_.try_emplace(prefix, path[i]);
    }
}

// The process id keeps the temporary names of two running tools apart. Nameless files are tried
// only where /proc/self/fd can be searched, because linkAs may need it to name them later.
Destination::Destination(UniqueFd root, bool existed)
    : root_(std::make_shared<const OpenFolder>(std::move(root))),
      rootExisted_(existed),
      tempPrefix_(".brimlet-extract-" + std::to_string(::getpid()) + "-"),
      anonymous_(::access("/proc/self/fd", X_OK) == 0) {}

std::string Destination::nextTempName() {
    return tempPrefix_ + std::to_string(tempCounter_++) + ".tmp";
}

void Destination::released() {
    // Skips the lock while no thread waits. A thread that starts waiting just after this check is
    // covered by the time limit in awaitRelease.
    if (waiting_.load(std::memory_order_relaxed) == 0)
        return;
    {
        std::lock_guard hold(releaseLock_);
        ++releases_;
    }
    releasedCv_.notify_all();
}

bool Destination::awaitRelease() {
    // Raised before the counter is read, so that released() starts counting for this thread.
    // Comparing with `seen` tells a real release from a spurious wakeup.
    ++waiting_;
    std::unique_lock hold(releaseLock_);
    const uint64_t seen = releases_;
    // Bounded: a descriptor may also be held by something that never tells.
    const bool got =
        releasedCv_.wait_for(hold, std::chrono::seconds(1), [&] { return releases_ != seen; });
    --waiting_;
    return got;
}

std::optional<std::string> Destination::createPending(int dirFd, std::optional<PendingFile>& out,
                                                      bool wait, int* err) {
    int local = 0;
    int& e = err ? *err : local;
    // Running out of descriptors allows five tries, each followed by a wait of up to a second, and
    // then a last one below. Any other error returns at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto error = createPendingOnce(dirFd, out, &e);
        if (!error || !wait || (e != EMFILE && e != ENFILE))
            return error;
        awaitRelease();
    }
    return createPendingOnce(dirFd, out, &e);
}

std::optional<std::string> Destination::createPendingOnce(int dirFd,
                                                          std::optional<PendingFile>& out,
                                                          int* err) {
    *err = 0;
    if (anonymous_) {
        // O_TMPFILE takes the folder, not a file name, hence ".". O_EXCL must stay out: with it
        // the file could never be linked to a name.
        int f = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (f >= 0) {
            out.emplace(*this, dirFd, std::string(), UniqueFd(f));
            return std::nullopt;
        }
        // These three values can mean that O_TMPFILE is not supported here; anything else is a
        // real failure and is reported.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            *err = errno;
            return "cannot create the file (" + errorText(errno) + ")";
        }
        anonymous_ = false;  // this file system has no O_TMPFILE: use temporary names
    }
    // O_EXCL refuses a name that is already there, perhaps left by an earlier process with the
    // same id; the next counter value is then tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = nextTempName();
        int f = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0666);
        if (f >= 0) {
            out.emplace(*this, dirFd, std::move(name), UniqueFd(f));
            return std::nullopt;
        }
        if (errno != EEXIST) {
            *err = errno;
            return "cannot create a temporary file (" + errorText(errno) + ")";
        }
    }
    *err = EEXIST;
    return "cannot create a temporary file (too many left behind)";
}

PendingFile::~PendingFile() {
    if (!fd_.valid())
        return;  // moved from
    // An uncommitted temporary name is removed here; a nameless file disappears when its
    // descriptor closes.
    if (!done_ && !temp_.empty())
        ::unlinkat(dirFd_, temp_.c_str(), 0);
    // Closed before released() is called, so that a thread it wakes finds the descriptor free.
    fd_.reset();
    dest_->released();
}

// Links the nameless file into the folder under `name`; fails with EEXIST on a taken name.
// The descriptor itself names the file where the kernel allows that (Linux 6.10 and later
// for the file's own opener); otherwise its /proc/self/fd link does.
int PendingFile::linkAs(const std::string& name) {
    if (dest_->emptyPathLink_) {
        if (::linkat(fd_.get(), "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        // These errors may only mean that the empty-path form is not permitted, so the /proc link
        // is tried; others, such as EEXIST, are the answer.
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return errno;
        dest_->emptyPathLink_ = false;  // not allowed here: the /proc way from now on
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    // AT_SYMLINK_FOLLOW makes linkat link the open file rather than the /proc symbolic link
    // itself.
    if (::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    return 0;
}

// A nameless file whose `leaf` is free needs a single link. Linking cannot overwrite, so replacing
// goes through a temporary name and a rename.
int PendingFile::commit(const std::string& leaf, bool replace) {
    if (temp_.empty()) {
        int err = linkAs(leaf);
        if (err != EEXIST || !replace) {
            done_ = err == 0;
            return err;
        }
        // Replacing: give the file a temporary name first, then rename it over the old one.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = dest_->nextTempName();
            err = linkAs(name);
            if (err == 0) {
                // From here the destructor removes this name if the rename below fails.
                temp_ = std::move(name);
                break;
            }
            if (err != EEXIST)
                return err;
        }
        if (temp_.empty())
            return EEXIST;
    }
    int rc = replace ? ::renameat(dirFd_, temp_.c_str(), dirFd_, leaf.c_str())
                     : ::renameat2(dirFd_, temp_.c_str(), dirFd_, leaf.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
        rc = ::linkat(dirFd_, temp_.c_str(), dirFd_, leaf.c_str(), 0);
        // Both names now lead to the same file, so dropping the temporary one leaves `leaf`
        // complete.
        if (rc == 0) {
            ::unlinkat(dirFd_, temp_.c_str(), 0);
        } else if (errno != EEXIST) {
            // Nor hard links (FAT): look, then rename. Only a file created in between is lost.
            if (entryExists(dirFd_, leaf))
                return EEXIST;
            rc = ::renameat(dirFd_, temp_.c_str(), dirFd_, leaf.c_str());
        }
    }
    if (rc != 0)
        return errno;
    // Set only after success: on the error returns above, the destructor still removes the
    // temporary name.
    done_ = true;
    return 0;
}

bool entryExists(int dirFd, const std::string& leaf, bool* isDirectory) {
    struct stat st {};
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Written only when the entry exists, so a caller must preset it. A symbolic link to a folder
    // gives false.
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

}  // namespace brimlet::tool

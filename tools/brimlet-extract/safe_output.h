#pragma once

// Writing extracted files into the destination folder, whatever the stored names say.
//
// Stored names are untrusted. They are cut into components ('\' and '/' both separate; a
// leading drive, empty, "." and ".." components are dropped), and every folder below the
// destination is created and opened relative to its parent's descriptor with O_NOFOLLOW, so
// no symbolic link is ever followed out of the destination. Files are written to a temporary
// file beside their target and renamed into place only when complete.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "unique_fd.h"

namespace brimlet::tool {

std::vector<std::string> safeComponents(std::string_view storedName);

class PendingFile;

// An open folder below the destination. Threads that add names to one folder take turns
// through `naming`, a few dozen names a turn: the kernel would make them wait by spinning.
struct OpenFolder {
    explicit OpenFolder(UniqueFd folder) : fd(std::move(folder)) {}
    int get() const { return fd.get(); }

    UniqueFd fd;
    mutable std::mutex naming;
    mutable bool cleaned = false;  // stale temporary files removed (under the folder lock)
};

// An open folder below the destination; it stays open while a handle is held.
using DirHandle = std::shared_ptr<const OpenFolder>;

class Destination {
public:
    // Opens (creating when missing) the destination folder, component by component from the
    // root or the working folder, so that no length of path stands in the way. Error text on
    // failure, with the reason the folder could not be made.
    static std::optional<std::string> open(const std::filesystem::path& dir,
                                           std::optional<Destination>& out);

    // The folder for `folders` (created as needed), or an error text. Folders are merged
    // without regard to ASCII case within one run, as DOS would.
    std::optional<std::string> folderFor(const std::vector<std::string>& folders, DirHandle& dir);

    // Spells the folders of `path` (its last component is the file) as given, unless an
    // earlier call spelled them: called in cabinet order before any folder is made, so that
    // folders that differ in case get the first entry's spelling whatever the threads do.
    void spellFolders(const std::vector<std::string>& path);

    // A new file in `dirFd` that has no name yet (O_TMPFILE), or a temporary name where the
    // file system cannot do that. Error text on failure, the errno in *err. Out of descriptors
    // with `wait`, it waits for other threads to close files and tries again.
    std::optional<std::string> createPending(int dirFd, std::optional<PendingFile>& out,
                                             bool wait = true, int* err = nullptr);

    // At most this many folders stay open for later files (handles in use stay open too).
    void setFolderCache(size_t folders) { cacheMax_ = folders; }

    Destination(UniqueFd root, bool existed);
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

private:
    friend class PendingFile;

    std::string nextTempName();
    std::optional<std::string> createPendingOnce(int dirFd, std::optional<PendingFile>& out,
                                                 int* err);
    void released();  // a pending file was closed
    bool awaitRelease();
    // The folder `key` (folded path) is written into: stale temporary files in it go first.
    void clean(const OpenFolder& dir, const std::string& key);

    DirHandle root_;
    const bool rootExisted_;
    std::once_flag rootCleaned_;
    std::mutex folderLock_;  // extraction threads share the folder descriptors
    std::unordered_map<std::string, DirHandle> open_;       // folded folder path -> folder
    std::unordered_map<std::string, std::string> spelled_;  // folded path -> first spelling
    std::unordered_map<std::string, bool> made_;            // folded path -> created by this run
    size_t cacheMax_ = 64;
    std::string tempPrefix_;  // ".brimlet-extract-<pid>-"
    std::atomic<uint64_t> tempCounter_ = 0;
    std::atomic<bool> anonymous_ = true;      // O_TMPFILE and /proc/self/fd are usable
    std::atomic<bool> emptyPathLink_ = true;  // linkat(AT_EMPTY_PATH) may name such a file
    std::atomic<int> waiting_ = 0;            // threads waiting for a descriptor
    std::mutex releaseLock_;
    std::condition_variable releasedCv_;
    uint64_t releases_ = 0;
};

// A file being written: it gets its real name only in commit(). Until then it is either
// nameless (and vanishes by itself if the tool dies) or under a temporary name that the
// destructor removes.
class PendingFile {
public:
    PendingFile(Destination& dest, int dirFd, std::string tempName, UniqueFd fd)
        : dest_(&dest), dirFd_(dirFd), temp_(std::move(tempName)), fd_(std::move(fd)) {}
    ~PendingFile();
    PendingFile(PendingFile&&) = default;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return fd_.get(); }
    // Gives the file the name `leaf`; without `replace` an existing name is kept and the
    // call fails with EEXIST. Returns 0 or an errno value.
    int commit(const std::string& leaf, bool replace);

private:
    int linkAs(const std::string& name);

    Destination* dest_;
    int dirFd_;
    std::string temp_;  // empty while the file has no name
    UniqueFd fd_;
    bool done_ = false;
};

// Whether `leaf` exists in `dirFd` (as any kind of entry, symbolic links not followed).
bool entryExists(int dirFd, const std::string& leaf, bool* isDirectory = nullptr);

}  // namespace brimlet::tool

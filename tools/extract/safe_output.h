#pragma once

// Writing extracted files into the destination folder, whatever the stored names say.
//
// Stored names are untrusted. They are cut into components ('\' and '/' both separate; a
// leading drive, empty, "." and ".." components are dropped), and every folder below the
// destination is created and opened relative to its parent's descriptor with O_NOFOLLOW, so
// no symbolic link is ever followed out of the destination. Files are written to a temporary
// file beside their target and renamed into place only when complete.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "unique_fd.h"

namespace brimlet::extract {

std::vector<std::string> safeComponents(std::string_view storedName);

class Destination {
public:
    // Opens (creating when missing) the destination folder. Error text on failure.
    static std::optional<std::string> open(const std::filesystem::path& dir,
                                           std::optional<Destination>& out);

    // The descriptor of the folder for `folders` (created as needed), or an error text.
    // Folders are merged without regard to ASCII case within one run, as DOS would.
    std::optional<std::string> folderFor(const std::vector<std::string>& folders, int& fd);

    // A new temporary file in `dirFd`. Error text on failure.
    std::optional<std::string> createTemp(int dirFd, std::string& name, UniqueFd& fd);

    Destination(Destination&&) = default;
    Destination& operator=(Destination&&) = default;

private:
    explicit Destination(UniqueFd root) : root_(std::move(root)) {}

    UniqueFd root_;
    std::unordered_map<std::string, UniqueFd> open_;        // folded folder path -> fd
    std::unordered_map<std::string, std::string> spelled_;  // folded path -> first spelling
    uint64_t tempCounter_ = 0;
};

// A temporary file that is removed unless it was renamed into place.
class PendingFile {
public:
    PendingFile(int dirFd, std::string tempName, UniqueFd fd)
        : dirFd_(dirFd), temp_(std::move(tempName)), fd_(std::move(fd)) {}
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return fd_.get(); }
    // Closes the file and renames it to `leaf`; without `replace` an existing name is kept
    // and the call fails with EEXIST. Returns 0 or an errno value.
    int commit(const std::string& leaf, bool replace);

private:
    int dirFd_;
    std::string temp_;
    UniqueFd fd_;
    bool done_ = false;
};

// Whether `leaf` exists in `dirFd` (as any kind of entry, symbolic links not followed).
bool entryExists(int dirFd, const std::string& leaf, bool* isDirectory = nullptr);

}  // namespace brimlet::extract

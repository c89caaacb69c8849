#pragma once

// The drive map: DOS-form paths ("C:\CABS\SET_01.CAB") onto native paths and back.
//
// Each drive letter has a native root directory. The default map is C: = the user's home
// and Z: = "/"; the environment variable BRIMLET_DRIVES replaces it ("C=/tmp/c;D=/media/cd").
// No Qt here: brimlet-extract uses it too. Strings are UTF-8 bytes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet::drives {

struct Drive {
    char letter;                 // upper case, 'A'..'Z'
    std::filesystem::path root;  // absolute, lexically normal, no trailing separator but "/"
};

// A DOS-form path taken apart: "C:\A\B" gives drive 'C', absolute, {"A", "B"};
// "C:A" gives drive 'C', relative, {"A"}; "\A" gives no drive, absolute; "A\B" neither.
struct DosParts {
    char drive = 0;  // 0 when the path names no drive
    bool absolute = false;
    std::vector<std::string> components;
};

DosParts splitDos(std::string_view dos);

// Finds `name` inside the native directory `dir`: the exact name when it exists, otherwise
// the first entry (in byte order) equal to it without regard to ASCII case. Returns nothing
// when there is no such entry or the directory cannot be read.
std::optional<std::string> findEntryIgnoringCase(const std::filesystem::path& dir,
                                                 std::string_view name);

// Appends components to a native directory, each resolved with findEntryIgnoringCase.
// A component that does not exist is kept as written (so new files can be created), and so
// is every component after it. "." is skipped; ".." goes up, but never above `floor`.
std::filesystem::path resolveComponents(const std::filesystem::path& start,
                                        const std::vector<std::string>& components,
                                        const std::filesystem::path& floor);

// The user's home folder: $HOME when it is an absolute path, otherwise the password
// database's entry for the user; empty when neither names an absolute path.
std::string HomeDirectory();

class DriveMap {
public:
    // Parses "C=/tmp/c;D=/media/cd". Letters are case-insensitive; entries without a letter,
    // an '=' or an absolute root are ignored. A later entry for the same letter wins.
    static DriveMap parse(std::string_view text);
    // BRIMLET_DRIVES when set and not empty, else C: = the home folder (HomeDirectory, "/"
    // when there is none) and Z: = /.
    static DriveMap fromEnvironment();

    const std::vector<Drive>& drives() const { return drives_; }  // sorted by letter
    const Drive* find(char letter) const;

    // The current directory of a drive, as a native path inside that drive's root.
    using CurrentDirOf = std::function<std::filesystem::path(const Drive&)>;

    // DOS form to native. A path without a drive is on `currentDrive`; a path without a
    // leading backslash is relative to that drive's current directory (`currentDirOf`, or
    // the root when it is empty). Returns nothing when the drive is not mapped (or none is
    // named and `currentDrive` is 0). Components are resolved without regard to case, and
    // ".." never leaves the drive's root.
    std::optional<std::filesystem::path> toNative(std::string_view dos, char currentDrive = 0,
                                                  const CurrentDirOf& currentDirOf = {}) const;

    // Native to DOS form ("C:\cabs\Disk 1", "C:\"), through the drive whose root is the
    // longest prefix of the path. Returns nothing when no drive holds the path, or a
    // component contains '\' (it cannot be written in DOS form).
    std::optional<std::string> toDos(const std::filesystem::path& native) const;

private:
    std::vector<Drive> drives_;
};

}  // namespace brimlet::drives

// DOS-form paths onto native paths on arbitrary input. Whatever the DOS path says (drive,
// "..", separators, odd bytes), the native path it gives lies inside the root of its drive;
// a native path inside a drive comes back from toDos as a DOS path that leads to it again;
// and a drive map read from any text has only absolute, normal roots.
//
// Input: a drive-map text and a DOS path for the current directory (strings as FuzzInput
// reads them), the DOS path to convert (the rest), and a last byte naming the current drive.
//
// The drives are folders in a fresh temporary tree with names in mixed case, so that the
// lookups without regard to case have something to find.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/drive_map.h"
#include "fuzz_check.h"

namespace fs = std::filesystem;
using namespace brimlet::drives;

namespace {

struct Tree {
    fs::path base;
    DriveMap map;
};

const Tree& tree() {
    static const Tree t = [] {
        std::string pattern = (fs::temp_directory_path() / "brimlet-fuzz-drives-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        Tree made{fs::path(pattern), {}};
        const fs::path c = made.base / "c";
        const fs::path d = made.base / "c" / "Nested" / "d";
        for (const fs::path& p : {c / "Cabs" / "Disk 1", c / "cabs", c / "WINDOWS" / "System",
                                  d / "Setup", made.base / "outside"}) {
            fs::create_directories(p);
        }
        std::error_code ec;
        fs::create_directory_symlink("../outside", c / "Link", ec);
        made.map = DriveMap::parse("C=" + c.string() + ";d=" + d.string() +
                                   "/;E=" + (made.base / "missing").string());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(tree().base, ignored);
        });
        return made;
    }();
    return t;
}

bool inside(const fs::path& path, const fs::path& root) {
    const fs::path p = path.lexically_normal();
    auto it = p.begin();
    for (const auto& part : root) {
        if (part.empty())
            continue;
        if (it == p.end() || *it != part)
            return false;
        ++it;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string text = input.takeString(200);
    const std::string cwdDos = input.takeString(200);
    const char currentDrive = char(input.takeLastByte());
    const std::string dos = input.takeRest();

    // Any drive-map text: only absolute, lexically normal roots, one per letter, sorted.
    const DriveMap parsed = DriveMap::parse(text);
    char previous = 0;
    for (const Drive& drive : parsed.drives()) {
        FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z' && drive.letter > previous,
                   "drive letter %d after %d", drive.letter, previous);
        previous = drive.letter;
        const std::string root = drive.root.string();
        FUZZ_CHECK(drive.root.is_absolute() && drive.root == drive.root.lexically_normal() &&
                       (root == "/" || root.back() != '/'),
                   "root %s", root.c_str());
    }

    const Tree& t = tree();
    // The current directory as the program keeps it: a DOS path converted before.
    const auto currentDirOf = [&](const Drive& drive) {
        auto p = t.map.toNative(cwdDos, drive.letter);
        return p ? *p : drive.root;
    };
    for (char current : {currentDrive, 'C', 'D'}) {
        const auto native = t.map.toNative(dos, current, currentDirOf);
        if (!native)
            continue;
        const DosParts parts = splitDos(dos);
        const Drive* drive = t.map.find(parts.drive ? parts.drive : current);
        FUZZ_CHECK(drive != nullptr, "a path on an unmapped drive converted");
        FUZZ_CHECK(inside(*native, drive->root), "%s on drive %c gave %s, outside %s", dos.c_str(),
                   drive->letter, native->c_str(), drive->root.c_str());

        // Back to DOS form and again to native: the same place (unless a name holds '\').
        if (const auto back = t.map.toDos(*native)) {
            FUZZ_CHECK(back->size() >= 3 && (*back)[1] == ':' && (*back)[2] == '\\',
                       "toDos gave %s", back->c_str());
            const auto again = t.map.toNative(*back);
            FUZZ_CHECK(again && again->lexically_normal() == native->lexically_normal(),
                       "%s -> %s -> %s -> %s", dos.c_str(), native->c_str(), back->c_str(),
                       again ? again->c_str() : "nothing");
        }
    }
    return 0;
}

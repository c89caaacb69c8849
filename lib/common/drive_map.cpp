/*
 * Translates between DOS paths and native ones through a table of drive letters, each standing for
 * a native root folder. The table comes from an environment variable or, failing that, from the
 * user's home. Towards native, a path is split into components, which are walked from the drive's
 * root or current folder, matching names on disk without regard to ASCII case and with ".."
 * stopping at the root. Towards DOS, the deepest root that holds the path gives the letter, and
 * the disk is not read.
 */
#include "common/drive_map.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/ascii.h"

namespace fs = std::filesystem;

namespace brimlet::drives {

namespace {

// Growth stops once the buffer has reached this size; from 16384 bytes that takes six doublings.
constexpr size_t kMaxPasswdBuffer = 1 << 20;

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// True when `path` lies inside `root` (or is `root`), compared component by component.
bool isInside(const fs::path& path, const fs::path& root, size_t* depth = nullptr) {
    auto p = path.begin();
    size_t n = 0;
    for (auto r = root.begin(); r != root.end(); ++r, ++p, ++n) {
        if (r->empty())
            continue;  // the empty element after a trailing separator
        if (p == path.end() || *p != *r)
            return false;
    }
    if (depth)
        *depth = n;
    return true;
}

// lexically_normal keeps a trailing separator, which would iterate as an extra empty element and
// upset the depth. "/mnt/c/" becomes "/mnt/c", while "/" alone stays.
fs::path normalRoot(const fs::path& p) {
    fs::path n = p.lexically_normal();
    std::string s = n.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return fs::path(s);
}

}  // namespace

// "C:\a\\b" gives drive C, absolute, with components a and b; "C:a" has the drive but is relative.
// Empty pieces are dropped, but "." and ".." are kept for resolveComponents.
DosParts splitDos(std::string_view dos) {
    DosParts parts;
    if (dos.size() >= 2 && dos[1] == ':' && common::isAsciiLetter(dos[0])) {
        parts.drive = common::asciiUpper(dos[0]);
        dos.remove_prefix(2);
    }
    if (!dos.empty() && dos.front() == '\\')
        parts.absolute = true;
    size_t start = 0;
    while (start <= dos.size()) {
        size_t end = dos.find('\\', start);
        if (end == std::string_view::npos)
            end = dos.size();
        if (end > start)
            parts.components.emplace_back(dos.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The exact spelling wins without a scan, and symlink_status lets a dangling link count as
// present.
std::optional<std::string> findEntryIgnoringCase(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    const fs::path exact = dir / fs::path(std::string(name));
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) {
        return std::string(name);
    }
    std::optional<std::string> best;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string entry = it->path().filename().string();
        // Directory order is unspecified, so the smallest name in byte order is taken: "readme"
        // finds "README" before "Readme" on every run.
        if (common::equalsIgnoringAsciiCase(entry, name) && (!best || entry < *best))
            best = entry;
    }
    return best;
}

fs::path resolveComponents(const fs::path& start, const std::vector<std::string>& components,
                           const fs::path& floor) {
    fs::path current = start;
    bool missing = false;  // once a component is missing, the rest are kept as written
    auto step = [&](std::string_view comp) {
        if (comp.empty() || comp == ".")
            return;
        if (comp == "..") {
            size_t depthCurrent = 0, depthFloor = 0;
            isInside(current, floor, &depthFloor);
            depthCurrent = size_t(std::distance(current.begin(), current.end()));
            // With the floor at "/home/u" (3 elements), ".." from "/home/u/docs" (4) goes up once;
            // a further ".." changes nothing.
            if (isInside(current, floor) && depthCurrent > depthFloor) {
                current = current.parent_path();
            }
            // The parent may exist again, so lookup resumes: in "new\..\Docs" the last name is
            // still matched on disk. If the parent is missing too, the next lookup fails and sets
            // the flag again.
            missing = false;
            return;
        }
        if (!missing) {
            if (auto found = findEntryIgnoringCase(current, comp)) {
                current /= *found;
                return;
            }
            missing = true;
        }
        current /= std::string(comp);
    };
    for (const std::string& comp : components) {
        // No native name holds '/': it separates folders here as it does in DOS form, and
        // appended whole it would make the path absolute or climb past the floor.
        std::string_view rest = comp;
        for (size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
            step(rest.substr(0, slash));
            rest.remove_prefix(slash + 1);
        }
        step(rest);
    }
    return current;
}

// Reads entries such as "C=/home/u;Z=/". Malformed ones and relative roots are skipped silently,
// so the map can come out empty.
DriveMap DriveMap::parse(std::string_view text) {
    DriveMap map;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view entry = trimBlanks(text.substr(start, end - start));
        start = end + 1;
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view letter = trimBlanks(entry.substr(0, eq));
        std::string_view root = trimBlanks(entry.substr(eq + 1));
        if (letter.size() != 1 || !common::isAsciiLetter(letter[0]) || root.empty() ||
            root[0] != '/') {
            continue;
        }
        Drive drive{common::asciiUpper(letter[0]), normalRoot(fs::path(std::string(root)))};
        // A later entry for the same letter replaces the earlier: "C=/a;c=/b" leaves C at "/b".
        auto same = std::find_if(map.drives_.begin(), map.drives_.end(),
                                 [&](const Drive& d) { return d.letter == drive.letter; });
        if (same != map.drives_.end()) {
            *same = drive;
        } else {
            map.drives_.push_back(drive);
        }
    }
    std::sort(map.drives_.begin(), map.drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return map;
}

// Returns an empty string when no absolute home is found; the caller must handle that.
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    // HOME unset, empty or relative (a service, "env -i", a broken profile): the password
    // database knows the home, where "/" would put drive C and the settings at the root.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small for the entry, so the call is repeated with twice the
    // space.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < kMaxPasswdBuffer) {
        buffer.resize(buffer.size() * 2);
    }
    // A user without an entry is reported as error 0 with a null result, hence both checks.
    if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
        return std::string();
    return found->pw_dir;
}

DriveMap DriveMap::fromEnvironment() {
    const char* text = std::getenv("BRIMLET_DRIVES");
    if (text && *text) {
        // A setting that yields no usable drive counts as unset, so the map always has at least
        // one drive.
        DriveMap map = parse(text);
        if (!map.drives_.empty())
            return map;
    }
    const std::string home = HomeDirectory();
    return parse("C=" + (home.empty() ? std::string("/") : home) + ";Z=/");
}

// The pointer refers into drives_, so it is valid only while the map lives and its list is
// unchanged.
const Drive* DriveMap::find(char letter) const {
    letter = common::asciiUpper(letter);
    for (const Drive& d : drives_) {
        if (d.letter == letter)
            return &d;
    }
    return nullptr;
}

// A path without a drive letter uses currentDrive; a zero there, or a letter not in the map, gives
// nullopt.
std::optional<fs::path> DriveMap::toNative(std::string_view dos, char currentDrive,
                                           const CurrentDirOf& currentDirOf) const {
    DosParts parts = splitDos(dos);
    char letter = parts.drive ? parts.drive : common::asciiUpper(currentDrive);
    if (!letter)
        return std::nullopt;
    const Drive* drive = find(letter);
    if (!drive)
        return std::nullopt;
    fs::path start = drive->root;
    // "C:docs" starts at the drive's current folder, "C:\docs" at its root. A current folder
    // outside the root is ignored, since the walk must stay below the root.
    if (!parts.absolute && currentDirOf) {
        fs::path cwd = currentDirOf(*drive);
        if (isInside(cwd, drive->root))
            start = cwd;
    }
    return resolveComponents(start, parts.components, drive->root);
}

std::optional<std::string> DriveMap::toDos(const fs::path& native) const {
    fs::path path = normalRoot(native);
    if (!path.is_absolute())
        return std::nullopt;
    const Drive* best = nullptr;
    size_t bestDepth = 0;
    for (const Drive& d : drives_) {
        size_t depth = 0;
        // With C at "/home/u" and Z at "/", "/home/u/a" matches both at depths 3 and 1 and becomes
        // "C:\a". For equal roots the strict comparison keeps the first letter in sorted order.
        if (isInside(path, d.root, &depth) && (!best || depth > bestDepth)) {
            best = &d;
            bestDepth = depth;
        }
    }
    if (!best)
        return std::nullopt;
    std::string dos{best->letter, ':', '\\'};
    auto it = path.begin();
    std::advance(it, bestDepth);
    bool first = true;
    for (; it != path.end(); ++it) {
        std::string comp = it->string();
        if (comp.empty())
            continue;
        // A backslash within a native name would be read back as a separator, so such a path has
        // no DOS form.
        if (comp.find('\\') != std::string::npos)
            return std::nullopt;
        if (!first)
            dos += '\\';
        dos += comp;
        first = false;
    }
    return dos;
}

}  // namespace brimlet::drives

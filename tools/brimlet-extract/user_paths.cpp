/*
 * Turns a path typed by the user into a native one by its first characters: a slash means native
 * absolute, a drive letter or backslash goes through the drive map, and the rest is relative to
 * the working folder. Native forms are tried as written before the component lookup.
 */
#include "user_paths.h"

#include <string>
#include <vector>

#include "common/ascii.h"

namespace fs = std::filesystem;

namespace brimlet::tool {

namespace {

// Empty pieces are dropped, so "a//b/" gives "a" and "b".
std::vector<std::string> splitAny(std::string_view s, std::string_view separators) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = s.size();
        if (end > start)
            out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool pathExists(const fs::path& p) {
    std::error_code ec;
    // The link itself is examined, so a dangling link exists; a path that cannot be examined
    // counts as absent.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

std::optional<fs::path> resolveUserPath(std::string_view arg, const drives::DriveMap& map) {
    if (arg.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (arg.front() == '/') {
        fs::path native{std::string(arg)};
        if (pathExists(native))
            return native;
        // Only '/' separates here, so a backslash stays part of a name.
        return drives::resolveComponents("/", splitAny(arg, "/"), "/");
    }
    const bool hasDrive = arg.size() >= 2 && common::isAsciiLetter(arg[0]) && arg[1] == ':';
    if (hasDrive || arg.front() == '\\') {
        char letter = hasDrive ? arg[0] : 0;
        if (!letter) {
            auto dos = map.toDos(cwd);
            // Without a drive that covers the working folder, "\CABS" has no letter to borrow.
            if (!dos)
                return std::nullopt;
            letter = (*dos)[0];
        }
        return map.toNative(arg, letter, [&](const drives::Drive&) { return fs::path(cwd); });
    }
    // Kept relative where it exists as written: a working folder may lie deeper than a path
    // can be long, and "." keeps the cabinet's folder ("./x.cab" is in ".").
    fs::path native = fs::path(".") / fs::path(std::string(arg));
    if (pathExists(native))
        return native;
    // Either separator works here: "cabs\x.cab" is looked up as "cabs", then "x.cab".
    return drives::resolveComponents(cwd, splitAny(arg, "/\\"), "/");
}

}  // namespace brimlet::tool

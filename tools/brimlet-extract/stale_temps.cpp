/*
 * Clears out temporary files left behind by runs that were killed. A directory scan hands each
 * entry name to a strict parser, which returns the process number held in it or 0, and a signal 0
 * probe then tells whether that process still exists. Failures to open, inspect or unlink are
 * passed over silently.
 */
#include "stale_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace brimlet::tool {

namespace {

constexpr std::string_view kPrefix = ".brimlet-extract-";
constexpr std::string_view kSuffix = ".tmp";

bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

pid_t temporaryNamePid(std::string_view name) {
    // The length test comes first: it keeps both substr calls in range and demands something
    // between prefix and suffix.
    if (name.size() <= kPrefix.size() + kSuffix.size() ||
        name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return 0;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos)
        return 0;
    const std::string_view pid = name.substr(0, dash);
    // Nine digits at most fit an int, and refusing a leading zero keeps out pid 0, which kill()
    // takes as the caller's own process group. ".brimlet-extract-812-3.tmp" gives 812.
    if (!allDigits(pid) || !allDigits(name.substr(dash + 1)) || pid.size() > 9 || pid[0] == '0')
        return 0;
    long value = 0;
    for (char c : pid)
        value = value * 10 + (c - '0');
    return value <= INT_MAX ? pid_t(value) : 0;
}

void removeStaleTemporaries(int dirFd) {
    // A separate descriptor, because closedir() closes the one it is given while dirFd stays the
    // caller's.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir)) {
        const pid_t pid = temporaryNamePid(e->d_name);
        if (pid <= 0 || pid == self || (e->d_type != DT_REG && e->d_type != DT_UNKNOWN))
            continue;
        // Gone only when there is no such process; EPERM is a live process of another user.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace brimlet::tool

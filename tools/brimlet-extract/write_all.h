#pragma once

// Writing a whole buffer to a descriptor: the output files, the listing, the progress lines
// and the messages all go out this way.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace brimlet::tool {

// Writes all n bytes, again after a signal's interruption. On failure `error` holds the
// errno value (EIO where the system wrote nothing and said nothing) and the result is false.
inline bool writeAll(int fd, const char* p, size_t n, int& error) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            error = w < 0 ? errno : EIO;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace brimlet::tool

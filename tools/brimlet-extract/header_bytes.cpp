#include "header_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace brimlet::tool {

size_t HeaderBytes::load(uint64_t n) {
    n = std::min({n, fileSize_, capacity_});
    if (n <= bytes_.size() || !fd_.valid())
        return bytes_.size();
    // In steps of 64 KB at first (the fixed part and the folders), then as large as what is
    // loaded, up to 1 MB: a header of 65,535 entries read piece by piece takes a few reads.
    const size_t from = bytes_.size();
    const uint64_t step = std::clamp<uint64_t>(from, 64 * 1024, 1024 * 1024);
    const size_t to = size_t(std::min({std::max<uint64_t>(n, from + step), fileSize_, capacity_}));
    // Room for the most the header can take, so that the buffer never moves: pages of it
    // that are never read take no memory.
    if (bytes_.capacity() == 0)
        bytes_.reserve(size_t(std::min(fileSize_, capacity_)));
    bytes_.resize(to);
    size_t done = from;
    while (done < to) {
        const ssize_t r = ::pread(fd_.get(), bytes_.data() + done, to - done, off_t(base_ + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += size_t(r);
    }
    bytes_.resize(done);
    return done;
}

size_t HeaderBytes::readUnkept(uint64_t at, unsigned char* out, size_t n) const {
    size_t done = 0;
    while (fd_.valid() && done < n) {
        const ssize_t r = ::pread(fd_.get(), out + done, n - done, off_t(base_ + at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += size_t(r);
    }
    return done;
}

}  // namespace brimlet::tool

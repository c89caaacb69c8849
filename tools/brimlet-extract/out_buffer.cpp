/*
 * Collects output in memory and writes it when the next piece does not fit; after a failed write,
 * later output is dropped.
 */
#include "out_buffer.h"

#include "write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brimlet::tool {

void OutBuffer::put(std::string_view s) {
    if (used_ + s.size() > buf_.size()) {
        flush();
        if (s.size() > buf_.size()) {
            buf_.resize(s.size());
        }
    }
    std::memcpy(buf_.data() + used_, s.data(), s.size());
    used_ += s.size();
}

bool OutBuffer::flush() {
    const size_t n = used_;
    // Reset even on failure, so put() has room again.
    used_ = 0;
    if (!failed_ && !writeAll(fd_, buf_.data(), n, error_))
        failed_ = true;
    return !failed_;
}

}  // namespace brimlet::tool

#include "out_buffer.h"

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
    const char* p = buf_.data();
    size_t n = used_;
    used_ = 0;
    while (n > 0 && !failed_) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            error_ = w < 0 ? errno : 0;
            failed_ = true;
            break;
        }
        p += w;
        n -= size_t(w);
    }
    return !failed_;
}

}  // namespace brimlet::tool

#pragma once

// A large write buffer onto a descriptor (standard output), for listings of many lines.

#include <cstddef>
#include <string_view>
#include <vector>

namespace brimlet::tool {

class OutBuffer {
public:
    explicit OutBuffer(int fd, size_t size = 256 * 1024) : fd_(fd), buf_(size) {}
    ~OutBuffer() { flush(); }
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    void put(std::string_view s);
    void put(char c) {
        if (used_ == buf_.size())
            flush();
        buf_[used_++] = c;
    }
    bool flush();
    bool failed() const { return failed_; }
    // The errno of the write that failed (0 for a write that wrote nothing).
    int error() const { return error_; }

private:
    int fd_;
    std::vector<char> buf_;
    size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace brimlet::tool

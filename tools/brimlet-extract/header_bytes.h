#pragma once

// A cabinet's header bytes, read from its file once, and the reading of them in libmspack's
// pieces.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "unique_fd.h"

namespace brimlet::tool {

// The bytes of a cabinet's header, read from its file once and as far as the reading of the
// header goes: the raw header is parsed from them, and libmspack reads its header from them
// too (Decompressor::setHeaderBytes).
//
// They are kept up to `capacity`, the most a sound header with its counts can take; bytes
// past it (the gap after a name of thousands of bytes, in a damaged header) are read but not
// kept, so that no header makes the tool hold more than that.
class HeaderBytes {
public:
    HeaderBytes() = default;
    // Reads from `fd` (kept open until doneReading()).
    HeaderBytes(UniqueFd fd, uint64_t base, uint64_t fileSize, uint64_t capacity)
        : fd_(std::move(fd)), base_(base), fileSize_(fileSize), capacity_(capacity) {}
    // Makes the first `n` bytes from the cabinet's start available (fewer at the end of the
    // file, at the capacity or after a read error); returns how many are.
    size_t load(uint64_t n);
    // Up to n bytes at `at`, read from the file into `out` and not kept.
    size_t readUnkept(uint64_t at, unsigned char* out, size_t n) const;
    void doneReading() { fd_.reset(); }  // the descriptor is closed: what is loaded stays
    uint64_t capacity() const { return capacity_; }
    const unsigned char* data() const { return bytes_.data(); }
    size_t loaded() const { return bytes_.size(); }
    uint64_t fileSize() const { return fileSize_; }  // from the cabinet's start
    // For tests: bytes as if read from the file.
    void append(std::string_view more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }

private:
    std::vector<unsigned char> bytes_;
    UniqueFd fd_;  // only while the header is read
    uint64_t base_ = 0;
    uint64_t fileSize_ = 0;
    uint64_t capacity_ = 0;
};

// Sequential reads with a position, as libmspack sees the file through the tool's I/O table:
// a read returns what is there, a seek past the end fails. The bytes come from the header's
// one buffer, loaded from the file as far as the reads go.
class HeaderReader {
public:
    explicit HeaderReader(HeaderBytes& bytes) : bytes_(bytes) {}

    // Up to n bytes (at most 256) at the position, fewer at the end of the file; the
    // position moves past them. They stay where the result points until the next take().
    const unsigned char* take(size_t n, size_t& got) {
        const uint64_t end = std::min<uint64_t>(pos_ + n, bytes_.fileSize());
        got = 0;
        if (end <= pos_)
            return unkept_;
        if (end > bytes_.capacity()) {
            got = bytes_.readUnkept(pos_, unkept_, size_t(std::min<uint64_t>(end - pos_, 256)));
            pos_ += got;
            return unkept_;
        }
        const size_t have = bytes_.load(end);
        if (have <= pos_)
            return unkept_;
        got = size_t(std::min<uint64_t>(have, end) - pos_);
        const unsigned char* at = bytes_.data() + pos_;
        pos_ += got;
        return at;
    }
    size_t read(unsigned char* out, size_t n) {
        size_t got = 0;
        const unsigned char* at = take(n, got);
        std::memcpy(out, at, got);
        return got;
    }
    bool skip(uint64_t n) {
        if (pos_ + n > bytes_.fileSize())
            return false;
        pos_ += n;
        return true;
    }
    uint64_t pos() const { return pos_; }
    void seek(uint64_t to) { pos_ = to; }

private:
    HeaderBytes& bytes_;
    uint64_t pos_ = 0;
    unsigned char unkept_[256] = {};
};

}  // namespace brimlet::tool

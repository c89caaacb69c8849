#include "raw_header.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace brimlet::tool {

namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

uint16_t u16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t u32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads up to n bytes at `at`; `out` holds what could be read.
void readAt(int fd, std::string& out, size_t n, off_t at) {
    out.resize(n);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out.data() + done, n - done, at + off_t(done));
        if (r <= 0)
            break;
        done += size_t(r);
    }
    out.resize(done);
}

}  // namespace

bool RawHeader::continuesFromPrevious() const {
    for (const RawEntry& e : entries) {
        if (e.fromPrevious())
            return true;
    }
    return false;
}

const RawEntry* RawHeader::findSame(uint32_t offset, uint32_t length, const char* name) const {
    for (const RawEntry& e : entries) {
        if (e.offset == offset && e.length == length && e.name == name)
            return &e;
    }
    return nullptr;
}

std::optional<RawHeader> readRawHeader(const std::string& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return std::nullopt;
    std::string head;
    readAt(f.fd, head, 36, 0);
    if (head.size() < 36 || head.compare(0, 4, "MSCF") != 0)
        return std::nullopt;
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    const uint32_t coffFiles = u32(h + 16);
    const uint16_t cFiles = u16(h + 28);

    // Every entry is 16 bytes and a name of at most 256 bytes with its NUL.
    std::string block;
    readAt(f.fd, block, size_t(cFiles) * (16 + 257), off_t(coffFiles));
    const auto* p = reinterpret_cast<const unsigned char*>(block.data());
    size_t at = 0;
    RawHeader raw;
    raw.entries.reserve(cFiles);
    for (unsigned i = 0; i < cFiles; ++i) {
        if (at + 16 > block.size())
            return std::nullopt;
        RawEntry e;
        e.length = u32(p + at);
        e.offset = u32(p + at + 4);
        e.folderIndex = u16(p + at + 8);
        at += 16;
        const void* nul = std::memchr(p + at, 0, std::min<size_t>(257, block.size() - at));
        if (!nul)
            return std::nullopt;
        size_t len = size_t(static_cast<const unsigned char*>(nul) - (p + at));
        e.name.assign(block.data() + at, len);
        at += len + 1;
        raw.entries.push_back(std::move(e));
    }
    return raw;
}

}  // namespace brimlet::tool

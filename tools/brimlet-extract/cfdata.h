#pragma once

// What the two MSZIP readers share about CFDATA blocks: their limits, the checksum and reads
// at a file position.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"

namespace brimlet::tool {

inline constexpr size_t kMszipBlockMax = 32768;                  // output of one block
inline constexpr size_t kMszipHistory = 32768;                   // how far back it may refer
inline constexpr size_t kMszipInputMax = kMszipBlockMax + 6144;  // data of one CFDATA block

// The CFDATA checksum fold (see the format notes): whole words XORed, then the 1-3 bytes left
// as one more word with the first of them highest.
inline uint32_t cfdataFold(const unsigned char* p, size_t n, uint32_t seed) {
    uint32_t sum = seed;
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        sum ^= common::readLe32(p + i);
    uint32_t tail = 0;
    for (; i < n; ++i)
        tail = (tail << 8) | p[i];
    return sum ^ tail;
}

// Whether a block's data matches the checksum of its header (0: none was written).
inline bool cfdataChecksumOk(uint32_t csum, const unsigned char* sizes, const unsigned char* data,
                             size_t n) {
    return csum == 0 || cfdataFold(sizes, 4, cfdataFold(data, n, 0)) == csum;
}

// Up to n bytes from `at`, fewer only at the end of the file; -1 on a read error.
inline ssize_t readUpTo(int fd, unsigned char* out, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, off_t(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += size_t(r);
    }
    return ssize_t(done);
}

inline bool readAll(int fd, unsigned char* out, size_t n, uint64_t at) {
    return readUpTo(fd, out, n, at) == ssize_t(n);
}

}  // namespace brimlet::tool

#pragma once

// Little-endian fields of a byte buffer (cabinet headers, CFDATA blocks). The caller makes
// sure the bytes are there.

#include <cstdint>

namespace brimlet::common {

constexpr uint16_t readLe16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

constexpr uint32_t readLe32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace brimlet::common

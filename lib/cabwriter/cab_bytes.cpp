// Little-endian field access, the CFDATA checksum and whole-file writes.
#include <cstdio>
#include <memory>

#include "cab_writer.h"

namespace cabwriter {

// Overwrites two bytes in place, low byte first, and never grows the string, so the field must
// already exist.
void putU16(std::string& bytes, size_t offset, uint16_t value) {
    if (offset + 2 > bytes.size()) {
        throw CabWriterError("putU16 past the end");
    }
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

void putU32(std::string& bytes, size_t offset, uint32_t value) {
    if (offset + 4 > bytes.size()) {
        throw CabWriterError("putU32 past the end");
    }
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

uint16_t getU16(const std::string& bytes, size_t offset) {
    if (offset + 2 > bytes.size()) {
        throw CabWriterError("getU16 past the end");
    }
    // Read through unsigned char because plain char may be signed: a byte of 0x80 or more would
    // then sign-extend and spoil the higher bits.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t getU32(const std::string& bytes, size_t offset) {
    if (offset + 4 > bytes.size()) {
        throw CabWriterError("getU32 past the end");
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// XORs the data as little-endian 32-bit words into seed. The result can seed a further call over
// following bytes, which equals one call over both parts only if the first part is a multiple of 4
// bytes long.
uint32_t cabChecksum(const void* data, size_t n, uint32_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t sum = seed;
    size_t words = n / 4;
    for (size_t i = 0; i < words; ++i, p += 4) {
        sum ^= static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    // The tail is taken with its first byte in the highest used position.
    uint32_t tail = 0;
    // Bytes 01 02 03 give 0x00010203 here, where the word loop's order would give 0x00030201.
    switch (n % 4) {
        case 3:
            tail = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
            break;
        case 2:
            tail = (static_cast<uint32_t>(p[0]) << 8) | p[1];
            break;
        case 1:
            tail = p[0];
            break;
        default:
            break;
    }
    return sum ^ tail;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The deleter closes the file if a throw below leaves the function early.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) {
        throw CabWriterError("cannot create " + path.string());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        throw CabWriterError("cannot write " + path.string());
    }
    // release() gives up ownership first so that the deleter does not close the file again. The
    // result counts because buffered bytes may fail to reach the disk only at this point.
    if (std::fclose(f.release()) != 0) {
        throw CabWriterError("cannot write " + path.string());
    }
}

}  // namespace cabwriter

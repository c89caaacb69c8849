#pragma once

// What every fuzz target shares: the libFuzzer entry point's signature and a check that
// stops the run with a readable message when a property does not hold (the input that did
// it is then saved by libFuzzer as crash-*).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#include <string>

// Takes structured input apart: strings from the front, each ended by a backslash followed by
// anything but a backslash ("\\" stands for one backslash; the end of the input ends one
// too), and single bytes from the back. The seed makers write the same encoding.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string takeString(size_t maxLength) {
        std::string out;
        while (size_ > 0 && out.size() < maxLength) {
            const char c = char(data_[0]);
            ++data_;
            --size_;
            if (c == '\\' && size_ > 0) {
                const char next = char(data_[0]);
                ++data_;
                --size_;
                if (next != '\\')
                    break;
            }
            out += c;
        }
        return out;
    }

    uint8_t takeLastByte() {
        if (size_ == 0)
            return 0;
        --size_;
        return data_[size_];
    }

    std::string takeRest() {
        std::string out(reinterpret_cast<const char*>(data_), size_);
        data_ += size_;
        size_ = 0;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// The encoding takeString reads.
inline std::string EncodeFuzzString(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out + "\\;";
}

#include "mszip_history.h"

#include <mspack.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "cfdata.h"

namespace brimlet::tool {

namespace {

// The two made-up windows. In the first, the byte at position j is j's low byte; in the
// second, the low byte plus one plus the high byte (0 to 127): the two always differ, and
// together they give j back.
struct Placeholders {
    std::array<unsigned char, kMszipHistory> low{};
    std::array<unsigned char, kMszipHistory> mixed{};
    constexpr Placeholders() {
        for (size_t j = 0; j < kMszipHistory; ++j) {
            low[j] = static_cast<unsigned char>(j);
            mixed[j] = static_cast<unsigned char>(j + 1 + (j >> 8));
        }
    }
};
constexpr Placeholders kPlaceholders;

inline size_t windowIndex(unsigned char low, unsigned char mixed) {
    return size_t(low) | (size_t((mixed - low - 1) & 0xFF) << 8);
}

}  // namespace

void putPlaceholders(unsigned char* first, unsigned char* second, size_t length) {
    const size_t from = kMszipHistory - length;
    std::memcpy(first - length, kPlaceholders.low.data() + from, length);
    std::memcpy(second - length, kPlaceholders.mixed.data() + from, length);
}

void resolveFromWindow(unsigned char* first, const unsigned char* second, size_t n,
                       const unsigned char* window) {
    // A word at a time: words where the two agree are passed over. In the others window
    // bytes and literals mix unpredictably, so each byte is resolved without a branch:
    // where the two agree the index is masked into the window and the byte kept.
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        unsigned char a[8];
        unsigned char b[8];
        std::memcpy(a, first + k, 8);
        std::memcpy(b, second + k, 8);
        if (std::memcmp(a, b, 8) == 0)
            continue;
        for (size_t i = 0; i < 8; ++i) {
            const unsigned char fromWindow = window[windowIndex(a[i], b[i]) & (kMszipHistory - 1)];
            a[i] = a[i] == b[i] ? a[i] : fromWindow;
        }
        std::memcpy(first + k, a, 8);
    }
    for (; k < n; ++k) {
        if (first[k] != second[k])
            first[k] = window[windowIndex(first[k], second[k])];
    }
}

BlockInflater::BlockInflater()
    : inflater_(libdeflate_alloc_decompressor()), stream_(5 + kMszipHistory + kMszipInputMax) {}

BlockInflater::~BlockInflater() {
    if (inflater_)
        libdeflate_free_decompressor(inflater_);
}

int BlockInflater::inflate(const unsigned char* data, size_t n, unsigned char* out, size_t size,
                           size_t historyLen) {
    if (!inflater_)
        return MSPACK_ERR_NOMEMORY;
    if (n > kMszipInputMax || size > kMszipBlockMax || historyLen > kMszipHistory)
        return MSPACK_ERR_DATAFORMAT;
    dataLen_ = n;
    if (historyLen == 0) {
        size_t produced = 0;
        const libdeflate_result rc =
            libdeflate_deflate_decompress(inflater_, data, n, out, size, &produced);
        return rc == LIBDEFLATE_SUCCESS && produced == size ? MSPACK_ERR_OK : MSPACK_ERR_DECRUNCH;
    }
    std::memcpy(stream_.data() + 5 + kMszipHistory, data, n);
    return inflateAgain(out, size, historyLen);
}

int BlockInflater::inflateAgain(unsigned char* out, size_t size, size_t historyLen) {
    // libdeflate takes no preset history: it goes in front of the block's data as a stored
    // (uncompressed) deflate block, which ends on a byte boundary where the block's own data
    // begins. What comes out is the history again, then the block's output: written over
    // the history in place, which gets the same bytes back.
    unsigned char* start = stream_.data() + kMszipHistory - historyLen;
    start[0] = 0;  // not the final block, stored
    start[1] = uint8_t(historyLen);
    start[2] = uint8_t(historyLen >> 8);
    start[3] = uint8_t(~historyLen);
    start[4] = uint8_t(~historyLen >> 8);
    std::memcpy(start + 5, out - historyLen, historyLen);
    size_t produced = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(inflater_, start, 5 + historyLen + dataLen_, out - historyLen,
                                      historyLen + size, &produced);
    return rc == LIBDEFLATE_SUCCESS && produced == historyLen + size ? MSPACK_ERR_OK
                                                                     : MSPACK_ERR_DECRUNCH;
}

}  // namespace brimlet::tool

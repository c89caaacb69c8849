#pragma once

// MSZIP blocks decoded before the output in front of them is known. Each CFDATA block is a
// complete deflate stream whose back references may reach into the last 32 KB of the folder's
// output before it. Deflate's decoding follows the compressed bits only, so every byte a run
// of blocks puts out is either a literal or a copy of one byte of the 32 KB before the run (a
// "window" byte), at a position the bits fix. The run is decoded twice, each time behind a
// made-up window whose bytes name their own position: a byte that comes out the same both
// times is a literal, one that differs is a window byte, and the two values together say
// which. Once the real window is known, resolving puts its bytes in: runs of blocks can be
// decoded on many threads and resolved in order.

#include <libdeflate.h>

#include <cstddef>
#include <vector>

namespace brimlet::tool {

// Writes the two made-up windows: the last `length` bytes before `first` and `second`
// (at most 32 KB), as in the real window, the byte at window position j (0 to 32767, counted
// from 32 KB before the run) naming j.
void putPlaceholders(unsigned char* first, unsigned char* second, size_t length);

// Puts the real window's bytes into `n` bytes of the first decoding, `first`, where they
// differ from the second one, `second`. `window` is the real window, 32 KB before the run
// (only its bytes that the blocks could reach are read).
void resolveFromWindow(unsigned char* first, const unsigned char* second, size_t n,
                       const unsigned char* window);

// Inflates single blocks behind history that is already in place.
class BlockInflater {
public:
    BlockInflater();
    ~BlockInflater();
    BlockInflater(const BlockInflater&) = delete;
    BlockInflater& operator=(const BlockInflater&) = delete;

    bool ok() const { return inflater_ != nullptr; }
    // Inflates `n` bytes of deflate data (a CFDATA block after "CK") into exactly `size` bytes
    // at `out`, which may refer to the `historyLen` bytes just before `out` (at most 32 KB).
    // Returns a libmspack error code (MSPACK_ERR_OK on success).
    int inflate(const unsigned char* data, size_t n, unsigned char* out, size_t size,
                size_t historyLen);
    // The same data again (after an inflate() that got past its checks), behind other history.
    int inflateAgain(unsigned char* out, size_t size, size_t historyLen);

private:
    libdeflate_decompressor* inflater_ = nullptr;
    std::vector<unsigned char> stream_;  // a stored block holding the history, then the data
    size_t dataLen_ = 0;
};

}  // namespace brimlet::tool

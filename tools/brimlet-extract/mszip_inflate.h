#pragma once

// MSZIP folders decoded through libdeflate instead of libmspack: its inflate is about twice
// as fast as zlib's and libmspack's, and most cabinets are MSZIP. Each CFDATA block is "CK"
// and a raw deflate stream that may refer back into the last 32 KB of the folder's output.
// libdeflate decodes whole streams and takes no preset history, so the history is put in
// front of the block's data as a stored deflate block: the stream then starts with those
// 32 KB as its own output, which the block's back references reach. Only folders whose
// blocks all lie in one cabinet take this way; folders that go on across cabinets, LZX and
// Quantum stay with libmspack. Given helper threads, a folder's blocks are decoded on all of
// them (mszip_ahead.h).

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mspack_io.h"
#include "unique_fd.h"

namespace brimlet::tool {

// Where an MSZIP folder's blocks are.
struct MszipFolder {
    const void* id = nullptr;  // the folder, to know when a new one starts
    std::string file;          // the cabinet file
    uint64_t dataStart = 0;    // first CFDATA header, in the file
    uint16_t blocks = 0;
    uint8_t dataReserve = 0;  // reserve bytes after each CFDATA header
};

class MszipAhead;

class MszipReader {
public:
    MszipReader();
    ~MszipReader();
    MszipReader(const MszipReader&) = delete;
    MszipReader& operator=(const MszipReader&) = delete;

    // Writes `length` bytes from `offset` of the folder's data into `sink`: from where the
    // last call ended when the folder is the same and the offset not behind, otherwise from
    // the folder's start. Returns a libmspack error code (MSPACK_ERR_OK on success).
    int extract(const MszipFolder& folder, uint64_t offset, uint64_t length, OutputSink& sink);

    // With helpers, the folders that come next, if of more than a few blocks, are decoded on
    // that many more threads (mszip_ahead.h); without, on the caller's alone. The threads
    // stay for a later call with the same number.
    void setHelpers(size_t helpers);

private:
    int start(const MszipFolder& folder);
    // Reads the next block and checks it (checksum, "CK"); its size is then `pending_`.
    int readBlock();
    // Inflates the block read into `out` (pending_ bytes).
    int inflateBlock(unsigned char* out);
    // The next block into block_, for a block that is skipped or shared by two files.
    int nextIntoBuffer();

    libdeflate_decompressor* inflater_ = nullptr;
    // The stream handed to libdeflate: a stored deflate block holding the history (the last
    // 32 KB of the folder's output), then the block's own deflate data; and what it gives:
    // the history again, then the block's output.
    std::vector<unsigned char> stream_;
    std::vector<unsigned char> scratch_;
    size_t historyLen_ = 0;
    MszipFolder folder_;
    UniqueFd fd_;
    bool open_ = false;   // a folder is under way (reset after any error)
    uint64_t at_ = 0;     // file position of the next CFDATA header
    unsigned left_ = 0;   // blocks still to read
    size_t pending_ = 0;  // uncompressed size of the block read
    size_t inputSize_ = 0;
    std::vector<unsigned char> block_;  // the current block's output, when buffered
    size_t blockLen_ = 0;
    size_t blockUsed_ = 0;   // bytes of block_ already passed on or skipped
    uint64_t position_ = 0;  // folder offset of block_[blockUsed_]
    size_t helpers_ = 0;
    std::unique_ptr<MszipAhead> ahead_;  // made for the first folder it takes
};

}  // namespace brimlet::tool

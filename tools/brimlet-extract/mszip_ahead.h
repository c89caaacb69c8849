#pragma once

// An MSZIP folder decoded on several threads. The folder's CFDATA blocks are read in order
// into chunks of half a megabyte (the first by the caller's thread, the others by one helper
// at a time). Helper threads decode whole chunks, each twice behind made-up windows
// (mszip_history.h) where the output before it is not known yet, and once behind the real
// window where it is. A chunk's last 32 KB are resolved as soon as the chunk before it is:
// that gives the next chunk's window, a short step in order, while the rest of each chunk is
// resolved by the helpers side by side. The caller passes the resolved chunks on in order.
// At most two chunks more than there are helpers are under way, so the memory held stays
// bounded whatever the cabinet says. Errors are those of MszipReader, each reported where
// the block that has it is reached.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mspack_io.h"
#include "mszip_history.h"
#include "mszip_inflate.h"
#include "unique_fd.h"

namespace brimlet::tool {

class MszipAhead {
public:
    explicit MszipAhead(size_t helpers);
    ~MszipAhead();
    MszipAhead(const MszipAhead&) = delete;
    MszipAhead& operator=(const MszipAhead&) = delete;

    // As MszipReader::extract.
    int extract(const MszipFolder& folder, uint64_t offset, uint64_t length, OutputSink& sink);
    // Gives up the folder under way (the helpers leave its chunks first).
    void reset();
    size_t helpers() const { return helpers_.size(); }

private:
    struct Block {
        size_t inAt = 0;  // the block's data ("CK" on) in the chunk's input
        size_t inSize = 0;
        size_t outAt = 0;  // its output in the chunk's output
        size_t size = 0;
        uint32_t csum = 0;
        unsigned char sizes[4] = {};  // cbData, cbUncomp as stored (checksummed too)
        int error = 0;                // found when reading: neither it nor any after it is read
    };
    enum class State { Read, Decoding, Decoded, Chained, Resolving, Ready };
    enum class Task { None, Read, Decode, Resolve };
    struct Chunk;

    int start(const MszipFolder& folder);
    // Reads the next blocks into `c` (a chunk past the queued ones: no helper looks at it).
    void readChunk(Chunk& c);
    // With the lock held: hands a chunk read to the helpers.
    void queue(Chunk& c);
    // With the lock held: what a helper does next, and on which chunk.
    Task nextTask(Chunk*& c);
    // Makes bytes available at position_ (in the head chunk); an error code if there are none.
    int available();
    void serve();
    // The chunk of a sequence number, if it is under way; with the lock held.
    Chunk* bySeq(uint64_t seq);
    // The next chunk's window from each decoded chunk in order, by one helper at a time; the
    // lock is held on the way in and out, not while resolving.
    void advanceChain(std::unique_lock<std::mutex>& guard);
    void decode(Chunk& c, BlockInflater& inflater);

    std::mutex lock_;
    std::condition_variable work_;  // work for the helpers, or stop_
    std::condition_variable done_;  // a chunk is ready, or the helpers are idle
    std::vector<std::unique_ptr<Chunk>> ring_;
    size_t head_ = 0;                    // ring index of the chunk being passed on
    size_t queued_ = 0;                  // chunks read, from head_ on
    uint64_t headSeq_ = 0;               // sequence number of the head chunk
    uint64_t chainSeq_ = 0;              // the first chunk whose window is not known yet...
    std::vector<unsigned char> window_;  // ...which is this (the last 32 KB before it)
    bool chainEnded_ = false;            // a chunk stopped with an error: no window after it
    bool chaining_ = false;              // a helper is advancing the chain
    size_t busy_ = 0;                    // helpers at work
    bool stop_ = false;

    // Reading the folder: the caller's thread starts, then one helper at a time goes on.
    bool readable_ = false;  // the helpers may read
    bool reading_ = false;   // one of them is
    MszipFolder folder_;
    UniqueFd fd_;
    bool open_ = false;
    bool readEnded_ = false;
    uint64_t at_ = 0;       // file position of the next CFDATA header
    unsigned left_ = 0;     // blocks not read yet
    uint64_t scanned_ = 0;  // folder output of the blocks read

    // Passing it on (the caller's thread).
    size_t used_ = 0;        // bytes of the head chunk passed on or skipped
    uint64_t position_ = 0;  // folder offset of the head chunk's byte used_

    std::vector<std::jthread> helpers_;  // last: they end before the members they use
};

}  // namespace brimlet::tool

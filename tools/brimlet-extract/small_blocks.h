#pragma once

// Memory for libmspack's small allocations: the entries of a cabinet's header and their
// names, its folders. They are handed out from chunks of 64 KB and go back all at once, with
// the decompressor: reading a header of 65,535 entries took twice as many mallocs, and as
// many frees when the cabinet was closed, a fifth of a listing's time. libmspack frees few
// small blocks before its cabinets close (the entries a merge drops), so little waits; an
// open that fails has freed all it took, which is given back at once (rewind), so that a
// file of many false headers costs no more than one.

#include <cstddef>
#include <memory>
#include <vector>

namespace brimlet::tool {

class SmallBlocks {
public:
    static constexpr size_t kLargest = 512;  // larger blocks come from malloc

    // `bytes` (at most kLargest) aligned to 8 (libmspack's structures hold nothing wider
    // than a pointer or an off_t), until the SmallBlocks goes.
    void* take(size_t bytes) {
        bytes = (bytes + 7) & ~size_t(7);
        if (kChunk - used_ < bytes) {
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunk));
            used_ = 0;
        }
        void* block = chunks_.back().get() + used_;
        used_ += bytes;
        return block;
    }

    // Where the next block would come from; rewind() gives back every block taken since.
    struct Mark {
        size_t chunks;
        size_t used;
    };
    Mark mark() const { return Mark{chunks_.size(), used_}; }
    void rewind(const Mark& m) {
        chunks_.resize(m.chunks);
        used_ = m.used;
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    size_t used_ = kChunk;
};

}  // namespace brimlet::tool

/*
 * Decompresses an MSZIP folder on several threads, though a block may copy from the 32 KB of
 * output before it. One helper at a time reads CFDATA blocks into a ring of chunks; a chunk whose
 * history is not known yet is decoded twice behind placeholders. A chain then takes the decoded
 * chunks in order and settles the last 32 KB of each, which gives the next its real window and
 * leaves the rest to be resolved in parallel. extract() takes finished chunks from the head in the
 * caller's thread. Chunk states and ring positions change under lock_ only.
 */
#include "mszip_ahead.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "cfdata.h"
#include "common/little_endian.h"

namespace brimlet::tool {

namespace {

constexpr size_t kChunkOut = size_t(512) << 10;  // output of one chunk
// Blocks may be short or even empty, so their number is limited apart from the output: four times
// as many as full-sized blocks would need.
constexpr size_t kChunkBlocks = kChunkOut / kMszipBlockMax * 4;
// The added terms hold one largest block with its header and reserve, so a chunk's first block
// fits whole and reading moves on.
constexpr size_t kChunkIn = kChunkOut + 8 + 255 + kMszipInputMax;  // what one chunk reads
constexpr size_t kChunksPerHelper = 1;
constexpr size_t kChunksMore = 2;  // beyond those: one being passed on, one being read

}  // namespace

// The state goes from Read through Decoding to Decoded, then to Ready, or through Chained and
// Resolving first when the body still holds placeholders. The helper that set Decoding or
// Resolving works on the buffers without the lock.
struct MszipAhead::Chunk {
    // Allocated once, without filling: only what a folder uses becomes resident.
    std::unique_ptr<unsigned char[]> input;   // CFDATA headers and data as read
    std::unique_ptr<unsigned char[]> first;   // the window, then the output
    std::unique_ptr<unsigned char[]> second;  // the same, decoded a second time
    std::vector<Block> blocks;
    size_t count = 0;  // blocks in use
    size_t outSize = 0;
    uint64_t start = 0;  // folder offset of the chunk's first byte
    uint64_t seq = 0;
    State state = State::Read;
    bool real = false;  // decoded behind the real window: nothing to resolve
    size_t usable = 0;  // output that can be passed on (up to a block with an error)
    int stopError = 0;  // what stops there (0: the next chunk goes on)

    unsigned char* out() { return first.get() + kMszipHistory; }
    unsigned char* outAgain() { return second.get() + kMszipHistory; }
    // A chunk at folder offset 10,000 has a window of 10,000 bytes, the first chunk none. The
    // window ends right before out(), so history and output are contiguous.
    size_t windowLen() const { return size_t(std::min<uint64_t>(kMszipHistory, start)); }
};

MszipAhead::MszipAhead(size_t helpers) : window_(kMszipHistory) {
    const size_t chunks = helpers * kChunksPerHelper + kChunksMore;
    ring_.reserve(chunks);
    for (size_t i = 0; i < chunks; ++i)
        ring_.push_back(std::make_unique<Chunk>());
    helpers_.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i)
        helpers_.emplace_back([this] { serve(); });
}

MszipAhead::~MszipAhead() {
    reset();
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    work_.notify_all();
}

// Returns only when no helper is busy. With queued_ at 0 and readable_ off, nextTask() offers
// nothing and bySeq() finds nothing, so a running chain ends too; the folder's fields may then
// change without the lock.
void MszipAhead::reset() {
    std::unique_lock guard(lock_);
    queued_ = 0;  // the helpers take nothing more
    readable_ = false;
    done_.wait(guard, [&] { return busy_ == 0; });
    head_ = 0;
    headSeq_ = chainSeq_ = 0;
    chainEnded_ = chaining_ = false;
    open_ = false;
}

// With 5 slots, head_ 3, headSeq_ 7 and 3 chunks queued, number 9 is in slot (3 + 2) % 5 = 0. A
// chunk still being read is not queued and not found.
MszipAhead::Chunk* MszipAhead::bySeq(uint64_t seq) {
    if (seq < headSeq_ || seq - headSeq_ >= queued_)
        return nullptr;
    return ring_[(head_ + size_t(seq - headSeq_)) % ring_.size()].get();
}

MszipAhead::Task MszipAhead::nextTask(Chunk*& c) {
    // Resolving first: the caller waits for it. Then reading, which the decoding waits for,
    // then the chunks in order.
    c = nullptr;
    for (size_t i = 0; i < queued_; ++i) {
        Chunk& k = *ring_[(head_ + i) % ring_.size()];
        if (k.state == State::Chained) {
            c = &k;
            return Task::Resolve;
        }
        if (k.state == State::Read && !c)
            c = &k;
    }
    // reading_ is tested before readEnded_, which readChunk() sets without the lock. The slot
    // chosen stays the next free one during the read: when available() drops a chunk, head_ goes
    // up as queued_ goes down.
    if (readable_ && !reading_ && !readEnded_ && queued_ < ring_.size()) {
        c = ring_[(head_ + queued_) % ring_.size()].get();
        return Task::Read;
    }
    return c ? Task::Decode : Task::None;
}

void MszipAhead::serve() {
    BlockInflater inflater;
    std::unique_lock guard(lock_);
    for (;;) {
        Chunk* c = nullptr;
        Task task = Task::None;
        work_.wait(guard, [&] { return stop_ || (task = nextTask(c)) != Task::None; });
        if (stop_)
            return;
        ++busy_;
        if (task == Task::Read) {
            reading_ = true;
            guard.unlock();
            readChunk(*c);
            guard.lock();
            reading_ = false;
            if (readable_)
                queue(*c);  // not after a reset: the folder is given up
        } else if (task == Task::Resolve) {
            c->state = State::Resolving;
            guard.unlock();
            // The last 32 KB were resolved in the chain.
            const size_t body = c->usable - std::min(c->usable, kMszipHistory);
            resolveFromWindow(c->out(), c->outAgain(), body, c->first.get());
            guard.lock();
            c->state = State::Ready;
            done_.notify_all();
        } else {
            c->state = State::Decoding;
            // When the chain has reached this chunk, window_ holds its true history and one decode
            // is enough. The chain cannot change window_ before this chunk is Decoded.
            c->real = c->seq == chainSeq_ && !chainEnded_;
            const size_t w = c->windowLen();
            if (c->real)
                std::memcpy(c->out() - w, window_.data() + kMszipHistory - w, w);
            else
                putPlaceholders(c->out(), c->outAgain(), w);
            guard.unlock();
            decode(*c, inflater);
            guard.lock();
            c->state = State::Decoded;
            advanceChain(guard);
        }
        if (--busy_ == 0)
            done_.notify_all();
    }
}

void MszipAhead::decode(Chunk& c, BlockInflater& inflater) {
    const size_t w = c.windowLen();
    for (size_t i = 0; i < c.count; ++i) {
        const Block& b = c.blocks[i];
        const unsigned char* in = c.input.get() + b.inAt;
        // An entry made by stop() has no valid input position, so its error is looked at before
        // any data.
        int rc = b.error;
        if (rc == 0 && !inflater.ok())
            rc = MSPACK_ERR_NOMEMORY;
        if (rc == 0 && !cfdataChecksumOk(b.csum, b.sizes, in, b.inSize))
            rc = MSPACK_ERR_CHECKSUM;
        // readChunk() refuses blocks of fewer than 2 bytes, so both bytes exist and inSize - 2
        // cannot wrap.
        if (rc == 0 && (in[0] != 'C' || in[1] != 'K'))
            rc = MSPACK_ERR_DATAFORMAT;
        const size_t historyLen = std::min(kMszipHistory, w + b.outAt);
        if (rc == 0)
            rc = inflater.inflate(in + 2, b.inSize - 2, c.out() + b.outAt, b.size, historyLen);
        if (rc == 0 && !c.real)
            rc = inflater.inflateAgain(c.outAgain() + b.outAt, b.size, historyLen);
        if (rc != 0) {
            // Output before the failed block is still passed on: if the third of several 32 KB
            // blocks fails, usable is 65,536.
            c.usable = b.outAt;
            c.stopError = rc;
            return;
        }
    }
    c.usable = c.outSize;
    c.stopError = 0;
}

// Entered and left with the lock held, but released around the copying. chaining_ keeps the chain
// to one helper, since each window depends on the chunk before.
void MszipAhead::advanceChain(std::unique_lock<std::mutex>& guard) {
    if (chaining_)
        return;  // another helper does, and sees this chunk before it stops
    chaining_ = true;
    while (!chainEnded_) {
        Chunk* c = bySeq(chainSeq_);
        if (!c || c->state != State::Decoded)
            break;
        // Nobody else touches a decoded chunk, nor the window, while the chain is taken.
        guard.unlock();
        const size_t w = c->windowLen();
        const size_t tail = std::min(c->usable, kMszipHistory);
        if (!c->real) {
            std::memcpy(c->out() - w, window_.data() + kMszipHistory - w, w);
            resolveFromWindow(c->out() + c->usable - tail, c->outAgain() + c->usable - tail, tail,
                              c->first.get());
        }
        // A short chunk keeps part of the older window: with 10,000 usable bytes behind a full
        // window, the copy starts 22,768 bytes before out().
        const size_t keep = std::min(kMszipHistory, w + c->usable);
        std::memcpy(window_.data() + kMszipHistory - keep, c->out() + c->usable - keep, keep);
        guard.lock();
        // A chunk decoded behind the real window, or no longer than the tail, is finished here;
        // otherwise its body is left to a helper.
        if (c->real || c->usable == tail) {
            c->state = State::Ready;
            done_.notify_all();
        } else {
            c->state = State::Chained;
            work_.notify_one();
        }
        chainEnded_ = c->stopError != 0;
        ++chainSeq_;
    }
    chaining_ = false;
}

// Runs without the lock, so there must be one reader at a time: reading_ sees to that among the
// helpers, and start() calls it before readable_ is set. at_ moves past whole blocks only; the
// next chunk reads a cut-off one again.
void MszipAhead::readChunk(Chunk& c) {
    if (!c.input) {
        c.input = std::make_unique_for_overwrite<unsigned char[]>(kChunkIn);
        c.first = std::make_unique_for_overwrite<unsigned char[]>(kMszipHistory + kChunkOut);
        c.second = std::make_unique_for_overwrite<unsigned char[]>(kMszipHistory + kChunkOut);
        // The extra entry is for stop(), when the folder's last block is also the last that the
        // chunk can take.
        c.blocks.resize(kChunkBlocks + 1);
    }
    c.count = c.outSize = c.usable = 0;
    c.stopError = 0;
    c.start = scanned_;
    // Ends the reading with an entry that decode() turns into stopError, so the output before it
    // is delivered first. A complete folder ends this way too; only a caller asking for more than
    // it holds gets the error.
    auto stop = [&](int rc) {
        Block& b = c.blocks[c.count++];
        b.error = rc;
        b.outAt = c.outSize;
        b.size = 0;
        readEnded_ = true;
    };
    // The blocks left can be no longer than this: no more is read for them.
    const size_t headerSize = 8 + folder_.dataReserve;
    const size_t want =
        size_t(std::min<uint64_t>(kChunkIn, uint64_t(left_) * (headerSize + kMszipInputMax)));
    const ssize_t read = readUpTo(fd_.get(), c.input.get(), want, at_);
    if (read < 0)
        return stop(MSPACK_ERR_READ);
    const size_t got = size_t(read);
    const bool atEnd = got < want;  // the file ends there
    for (size_t p = 0;;) {
        if (left_ == 0)
            return stop(MSPACK_ERR_DATAFORMAT);  // the folder has no more data
        if (c.count == kChunkBlocks)
            return;
        if (p + headerSize > got)
            return atEnd ? stop(MSPACK_ERR_READ) : void();
        const unsigned char* header = c.input.get() + p;
        const size_t cbData = common::readLe16(header + 4);
        const size_t cbUncomp = common::readLe16(header + 6);
        if (cbData > kMszipInputMax || cbUncomp > kMszipBlockMax || cbData < 2)
            return stop(MSPACK_ERR_DATAFORMAT);
        if (p + headerSize + cbData > got)
            return atEnd ? stop(MSPACK_ERR_READ) : void();
        if (c.outSize + cbUncomp > kChunkOut)
            return;
        Block& b = c.blocks[c.count++];
        b.inAt = p + headerSize;
        b.inSize = cbData;
        b.outAt = c.outSize;
        b.size = cbUncomp;
        b.csum = common::readLe32(header);
        std::memcpy(b.sizes, header + 4, 4);
        b.error = 0;
        p += headerSize + cbData;
        at_ += headerSize + cbData;
        --left_;
        scanned_ += cbUncomp;
        c.outSize += cbUncomp;
    }
}

void MszipAhead::queue(Chunk& c) {
    c.seq = headSeq_ + queued_;
    c.state = State::Read;
    ++queued_;
    work_.notify_one();
    done_.notify_all();
}

// Waits until the head chunk has unread output, dropping used-up and empty chunks. The caller may
// then read that chunk without the lock: helpers leave a Ready chunk alone, and only this thread
// moves head_ on.
int MszipAhead::available() {
    for (;;) {
        std::unique_lock guard(lock_);
        // The next chunk may still be being read; the last one stops with an error.
        done_.wait(guard, [&] { return queued_ > 0 && ring_[head_]->state == State::Ready; });
        const Chunk& c = *ring_[head_];
        if (used_ < c.usable)
            return MSPACK_ERR_OK;
        if (c.stopError)
            return c.stopError;
        head_ = (head_ + 1) % ring_.size();
        --queued_;
        ++headSeq_;
        used_ = 0;
        work_.notify_one();  // a chunk to read into
    }
}

// A failed first read still returns MSPACK_ERR_OK here; its error comes through available().
int MszipAhead::start(const MszipFolder& folder) {
    reset();
    if (!fd_.valid() || folder.file != folder_.file) {
        fd_ = UniqueFd(::open(folder.file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd_.valid())
            return MSPACK_ERR_OPEN;
    }
    folder_ = folder;
    at_ = folder.dataStart;
    left_ = folder.blocks;
    scanned_ = 0;
    readEnded_ = false;
    used_ = 0;
    position_ = 0;
    open_ = true;
    // The first chunk here, the next ones by the helpers.
    Chunk& first = *ring_[0];
    readChunk(first);
    std::lock_guard guard(lock_);
    queue(first);
    // Set only once the first chunk is queued, or a helper could read into the same slot and move
    // at_ meanwhile.
    readable_ = true;
    return MSPACK_ERR_OK;
}

// offset and length count uncompressed bytes of the folder. Ascending requests go on from
// position_, dropping what lies between; going back decodes the folder from its start. Folders are
// told apart by id alone.
int MszipAhead::extract(const MszipFolder& folder, uint64_t offset, uint64_t length,
                        OutputSink& sink) {
    if (!open_ || folder.id != folder_.id || offset < position_) {
        if (int rc = start(folder))
            return rc;
    }
    // After the reset open_ is false, so the next call starts its folder afresh.
    auto fail = [&](int rc) {
        reset();
        return rc;
    };
    while (position_ < offset) {
        if (int rc = available())
            return fail(rc);
        const size_t n =
            size_t(std::min<uint64_t>(ring_[head_]->usable - used_, offset - position_));
        used_ += n;
        position_ += n;
    }
    while (length > 0) {
        if (int rc = available())
            return fail(rc);
        Chunk& c = *ring_[head_];
        const size_t n = size_t(std::min<uint64_t>(c.usable - used_, length));
        if (!sink.write(c.out() + used_, n))
            return fail(MSPACK_ERR_WRITE);
        used_ += n;
        position_ += n;
        length -= n;
    }
    return MSPACK_ERR_OK;
}

}  // namespace brimlet::tool

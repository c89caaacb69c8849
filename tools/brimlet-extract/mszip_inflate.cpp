#include "mszip_inflate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cfdata.h"
#include "common/little_endian.h"
#include "mszip_ahead.h"

namespace brimlet::tool {

namespace {

constexpr size_t kBlockMax = kMszipBlockMax;
constexpr size_t kHistory = kMszipHistory;
constexpr size_t kInputMax = kMszipInputMax;
// Fewer blocks than this are not worth the helpers' start.
constexpr unsigned kAheadMinBlocks = 8;

}  // namespace

MszipReader::MszipReader() {
    inflater_ = libdeflate_alloc_decompressor();
    stream_.resize(5 + kHistory + kInputMax);
    scratch_.resize(kHistory + kBlockMax);
    block_.resize(kBlockMax);
}

MszipReader::~MszipReader() {
    if (inflater_)
        libdeflate_free_decompressor(inflater_);
}

int MszipReader::start(const MszipFolder& folder) {
    open_ = false;
    if (!inflater_)
        return MSPACK_ERR_NOMEMORY;
    if (!fd_.valid() || folder.file != folder_.file) {
        fd_ = UniqueFd(::open(folder.file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd_.valid())
            return MSPACK_ERR_OPEN;
    }
    folder_ = folder;
    at_ = folder.dataStart;
    left_ = folder.blocks;
    historyLen_ = 0;
    blockLen_ = blockUsed_ = 0;
    position_ = 0;
    open_ = true;
    return MSPACK_ERR_OK;
}

int MszipReader::readBlock() {
    if (left_ == 0)
        return MSPACK_ERR_DATAFORMAT;  // the folder has no more data
    --left_;
    const size_t headerSize = 8 + folder_.dataReserve;
    unsigned char header[8 + 255];
    if (!readAll(fd_.get(), header, headerSize, at_))
        return MSPACK_ERR_READ;
    const uint32_t csum = common::readLe32(header);
    const size_t cbData = common::readLe16(header + 4);
    const size_t cbUncomp = common::readLe16(header + 6);
    if (cbData > kInputMax || cbUncomp > kBlockMax || cbData < 2)
        return MSPACK_ERR_DATAFORMAT;
    // The block goes in after the stored block that will hold the history.
    unsigned char* input = stream_.data() + 5 + kHistory;
    if (!readAll(fd_.get(), input, cbData, at_ + headerSize))
        return MSPACK_ERR_READ;
    at_ += headerSize + cbData;
    if (!cfdataChecksumOk(csum, header + 4, input, cbData))
        return MSPACK_ERR_CHECKSUM;
    if (input[0] != 'C' || input[1] != 'K')
        return MSPACK_ERR_DATAFORMAT;
    inputSize_ = cbData;
    pending_ = cbUncomp;
    return MSPACK_ERR_OK;
}

int MszipReader::inflateBlock(unsigned char* out) {
    // Each block may refer back into the last 32 KB of the folder's output. libdeflate takes
    // no preset history, so the history goes in front of the block's data as a stored
    // (uncompressed) deflate block, which ends on a byte boundary where the block's own
    // deflate data begins; what comes out is the history, then the block's output.
    unsigned char* input = stream_.data() + 5 + kHistory;  // "CK", then the deflate data
    unsigned char* streamStart = input + 2;
    if (historyLen_ > 0) {
        streamStart = input + 2 - historyLen_ - 5;
        streamStart[0] = 0;  // not the final block, stored
        streamStart[1] = uint8_t(historyLen_);
        streamStart[2] = uint8_t(historyLen_ >> 8);
        streamStart[3] = uint8_t(~historyLen_);
        streamStart[4] = uint8_t(~historyLen_ >> 8);
        std::memcpy(streamStart + 5, scratch_.data(), historyLen_);
    }
    const size_t streamLen = size_t(input + inputSize_ - streamStart);
    size_t produced = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress(
        inflater_, streamStart, streamLen, scratch_.data(), historyLen_ + pending_, &produced);
    if (rc != LIBDEFLATE_SUCCESS || produced != historyLen_ + pending_)
        return MSPACK_ERR_DECRUNCH;
    std::memcpy(out, scratch_.data() + historyLen_, pending_);
    // The new history: the last 32 KB of the output so far, at the start of scratch_.
    const size_t total = historyLen_ + pending_;
    const size_t keep = std::min(total, kHistory);
    std::memmove(scratch_.data(), scratch_.data() + total - keep, keep);
    historyLen_ = keep;
    return MSPACK_ERR_OK;
}

int MszipReader::nextIntoBuffer() {
    if (int rc = readBlock())
        return rc;
    if (int rc = inflateBlock(block_.data()))
        return rc;
    blockLen_ = pending_;
    blockUsed_ = 0;
    return MSPACK_ERR_OK;
}

void MszipReader::setHelpers(size_t helpers) {
    if (ahead_ && helpers > 0 && helpers != ahead_->helpers())
        ahead_.reset();
    helpers_ = helpers;
}

int MszipReader::extract(const MszipFolder& folder, uint64_t offset, uint64_t length,
                         OutputSink& sink) {
    if (helpers_ > 0 && folder.blocks >= kAheadMinBlocks) {
        if (!ahead_)
            ahead_ = std::make_unique<MszipAhead>(helpers_);
        open_ = false;  // a folder taken by the helpers is not under way here
        return ahead_->extract(folder, offset, length, sink);
    }
    if (ahead_)
        ahead_->reset();
    if (!open_ || folder.id != folder_.id || offset < position_) {
        if (int rc = start(folder))
            return rc;
    }
    auto fail = [&](int rc) {
        open_ = false;
        return rc;
    };
    // position_ is the folder offset of block_[blockUsed_].
    while (position_ < offset) {
        if (blockUsed_ == blockLen_) {
            if (int rc = nextIntoBuffer())
                return fail(rc);
            continue;
        }
        const size_t n = size_t(std::min<uint64_t>(blockLen_ - blockUsed_, offset - position_));
        blockUsed_ += n;
        position_ += n;
    }
    while (length > 0) {
        if (blockUsed_ == blockLen_) {
            if (int rc = readBlock())
                return fail(rc);
            if (pending_ <= length) {
                // The whole block is this file's: straight into the output.
                auto* out = reinterpret_cast<unsigned char*>(sink.space(pending_));
                if (!out)
                    return fail(MSPACK_ERR_WRITE);
                const int rc = inflateBlock(out);
                sink.keep(rc == MSPACK_ERR_OK ? pending_ : 0);
                if (rc)
                    return fail(rc);
                position_ += pending_;
                length -= pending_;
                blockLen_ = blockUsed_ = 0;
                continue;
            }
            if (int rc = inflateBlock(block_.data()))
                return fail(rc);
            blockLen_ = pending_;
            blockUsed_ = 0;
        }
        const size_t n = size_t(std::min<uint64_t>(blockLen_ - blockUsed_, length));
        if (!sink.write(block_.data() + blockUsed_, n))
            return fail(MSPACK_ERR_WRITE);
        blockUsed_ += n;
        position_ += n;
        length -= n;
    }
    return MSPACK_ERR_OK;
}

}  // namespace brimlet::tool

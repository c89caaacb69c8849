/*
 * Compresses blocks one at a time with a single zlib state that the constructor sets up, each
 * compress call resets and the destructor frees. Each block is a finished stream, tied to earlier
 * ones only through the history passed in.
 */
#include "cab_mszip.h"

#include "cab_writer.h"

namespace cabwriter {

MsZipCompressor::MsZipCompressor(int level) {
    // Negative window bits ask for raw deflate, without zlib header or trailer, and a 32 KB
    // window.
    if (deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw CabWriterError("deflateInit2 failed");
    }
}

MsZipCompressor::~MsZipCompressor() {
    deflateEnd(&zs_);
}

std::string MsZipCompressor::compress(std::string_view block, std::string_view history) {
    if (deflateReset(&zs_) != Z_OK) {
        throw CabWriterError("deflateReset failed");
    }
    if (history.size() > 32768) {
        history = history.substr(history.size() - 32768);
    }
    if (!history.empty() &&
        deflateSetDictionary(&zs_, reinterpret_cast<const Bytef*>(history.data()),
                             static_cast<uInt>(history.size())) != Z_OK) {
        throw CabWriterError("deflateSetDictionary failed");
    }
    // deflateBound covers the worst case, so one deflate call can finish the block.
    std::string out(2 + deflateBound(&zs_, block.size()), '\0');
    out[0] = 'C';
    out[1] = 'K';
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    zs_.avail_in = static_cast<uInt>(block.size());
    zs_.next_out = reinterpret_cast<Bytef*>(out.data() + 2);
    zs_.avail_out = static_cast<uInt>(out.size() - 2);
    if (deflate(&zs_, Z_FINISH) != Z_STREAM_END) {
        throw CabWriterError("deflate did not finish a block");
    }
    out.resize(out.size() - zs_.avail_out);
    return out;
}

}  // namespace cabwriter

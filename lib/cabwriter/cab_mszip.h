// MSZIP block compression on zlib: "CK" and a raw deflate stream per CFDATA block.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace cabwriter {

class MsZipCompressor {
public:
    explicit MsZipCompressor(int level);
    ~MsZipCompressor();
    MsZipCompressor(const MsZipCompressor&) = delete;
    MsZipCompressor& operator=(const MsZipCompressor&) = delete;

    // Compresses one block; history (at most the last 32 KB of the folder so far, may be
    // empty) is what the decoder holds in its window when it starts on this block.
    std::string compress(std::string_view block, std::string_view history);

private:
    z_stream zs_{};
};

}  // namespace cabwriter

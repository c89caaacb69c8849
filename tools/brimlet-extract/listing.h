#pragma once

// The directory listing that Brimlet's converter reads: one block per cabinet, one line per
// file with the stored name at column 41.

#include <cstdint>
#include <string>
#include <string_view>

#include "out_buffer.h"

struct mscabd_file;

namespace brimlet::tool {

// "1,234,567".
std::string groupedCount(uint64_t n);
// The same right-aligned in `width` (without separators once it would be wider).
std::string groupedNumber(uint64_t n, size_t width);

// The 40 columns before the name: date, time, attributes, size.
std::string fileLinePrefix(const mscabd_file& file);

class Listing {
public:
    explicit Listing(OutBuffer& out) : out_(out) {}
    void banner();                                 // tool name and version, blank line
    void beginCabinet(std::string_view diskName);  // " Cabinet NAME", blank line
    void file(const mscabd_file& file, std::string_view shownName);
    void endCabinet();  // blank, totals, blank

private:
    OutBuffer& out_;
    uint64_t files_ = 0;
    uint64_t bytes_ = 0;
};

}  // namespace brimlet::tool

#pragma once

// The continuation marks of a cabinet's file entries, read straight from its header.
//
// libmspack does not publish whether an entry continues from the previous cabinet or into
// the next one (iFolder 0xFFFD / 0xFFFE / 0xFFFF), yet the tool needs exactly that to know
// which neighbouring cabinets a file needs. Only cabinets of a set are read this way.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimlet::tool {

struct RawEntry {
    uint32_t length = 0;
    uint32_t offset = 0;
    uint16_t folderIndex = 0;
    std::string name;  // raw bytes

    bool fromPrevious() const { return folderIndex == 0xFFFD || folderIndex == 0xFFFF; }
    bool toNext() const { return folderIndex == 0xFFFE || folderIndex == 0xFFFF; }
};

struct RawHeader {
    std::vector<RawEntry> entries;  // in header order (libmspack's order)

    bool continuesFromPrevious() const;  // the first folder began in an earlier cabinet
    // The entry for the same file (offset, length and name), or nullptr.
    const RawEntry* findSame(uint32_t offset, uint32_t length, const char* name) const;
};

// Reads the file entries of the cabinet at `path` (at offset 0). Nothing on any fault.
std::optional<RawHeader> readRawHeader(const std::string& path);

}  // namespace brimlet::tool

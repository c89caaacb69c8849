// What the parts of the writer share: the checked layout with the facts derived from it
// (cab_plan.cpp), the cabinet being laid out (cab_writer.cpp) and the writing of a closed
// cabinet's header and records (cab_records.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cab_sink.h"
#include "cab_writer.h"

namespace cabwriter {

constexpr size_t kMaxEntries = 65535;

// A folder of the layout: its files and where their data lies in the folder's data.
struct LogicalFolder {
    Compression compression = Compression::MsZip;
    std::vector<size_t> files;     // indices into CabinetLayout::files, in order
    std::vector<uint64_t> starts;  // offset of each of those files in the folder's data
    uint64_t size = 0;
};

// One CFDATA record. MSZIP pieces own their bytes; stored pieces are read again from the
// files' data when written.
struct Piece {
    uint32_t csum = 0;
    uint16_t cbData = 0;
    uint16_t cbUncomp = 0;
    std::string bytes;
    uint64_t rawOffset = 0;
};

// One CFFOLDER of a cabinet: a part of a logical folder.
struct PhysicalFolder {
    size_t logical = 0;
    std::vector<Piece> pieces;
};

// One CFFILE of a cabinet.
struct Entry {
    size_t file = 0;      // index into CabinetLayout::files
    uint32_t offset = 0;  // in the folder, counted from where it began (in an earlier cabinet)
    size_t folder = 0;    // index of the CFFOLDER in this cabinet
    bool fromPrev = false;
    bool toNext = false;
};

// A cabinet of the set while it is laid out, with the sizes of its parts so far.
struct Cabinet {
    unsigned index = 0;
    std::vector<PhysicalFolder> folders;
    std::vector<Entry> entries;
    uint64_t folderBytes = 0;
    uint64_t fileBytes = 0;
    uint64_t dataBytes = 0;
};

inline void appendU8(std::string& s, uint8_t v) {
    s.push_back(static_cast<char>(v));
}
inline void appendU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void appendU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// A CabinetLayout checked, with its files sorted into their folders and the limits the set
// is laid out by. Throws CabWriterError for a layout that cannot be written.
class SetPlan {
public:
    explicit SetPlan(const CabinetLayout& layout);

    const CabinetLayout& layout() const { return layout_; }
    const std::vector<LogicalFolder>& folders() const { return folders_; }
    bool splitting() const { return splitting_; }
    uint64_t limit() const { return limit_; }
    size_t maxFiles() const { return maxFiles_; }
    size_t folderReserve() const { return resF_; }
    size_t dataReserve() const { return resD_; }

    // Names of cabinet i: on disk, in the previous / next fields, and its disk label.
    std::string diskName(unsigned i) const;
    std::string headerName(unsigned i) const;
    std::string diskLabel(unsigned i) const;

    // The header of cabinet i up to its first CFFOLDER.
    uint64_t fixedHeaderBytes(unsigned i, bool hasNext) const;
    // The CFFILE entry of a file.
    uint64_t entryBytes(size_t file) const;
    // Where file k of a folder ends in the folder's data.
    uint64_t fileEnd(const LogicalFolder& lf, size_t k) const;
    // n bytes of a folder's data from offset, into out.
    void gather(const LogicalFolder& lf, uint64_t offset, size_t n, std::string& out) const;

private:
    void sortFilesIntoFolders();
    void readLimits();
    void readReserve();

    const CabinetLayout& layout_;
    std::vector<LogicalFolder> folders_;
    bool splitting_ = false;
    uint64_t limit_ = 0;
    size_t maxFiles_ = 0;
    size_t resF_ = 0;
    size_t resD_ = 0;
};

// Opens where a cabinet's bytes go; may set the image's name to the path it writes.
using OpenSink = std::function<std::unique_ptr<Sink>(CabinetImage&)>;

// Writes a closed cabinet: its header, CFFOLDER and CFFILE entries, then its CFDATA blocks.
CabinetImage writeCabinet(const SetPlan& plan, const Cabinet& c, bool hasNext,
                          const OpenSink& open);

}  // namespace cabwriter

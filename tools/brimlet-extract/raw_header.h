#pragma once

// A cabinet's header read straight from the file, the way libmspack reads it.
//
// libmspack does not publish what the tool needs for sets and damaged cabinets: whether an
// entry continues from the previous cabinet or into the next one (iFolder 0xFFFD / 0xFFFE /
// 0xFFFF), where a folder's data starts, and which entries it dropped when it read a damaged
// cabinet in salvage mode. So the tool parses the header itself, field by field in
// libmspack's order (it reads the file entries right after the folders and does not use
// coffFiles), with its rules for names: the entries marked readable here are exactly the ones
// it keeps, in the same order, when it reads the header in salvage mode with the name skips
// given here (see NameSkip in mspack_io.h). The header's bytes are read from the file once,
// for this parse and libmspack's reading alike, and the entries take no memory of their own
// beyond a fixed record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "header_bytes.h"
#include "mspack_io.h"

namespace brimlet::tool {

// The fixed 36 bytes of a cabinet header (CFHEADER), decoded once for every reader of them:
// the check of a cabinet at a file's start, the search for one inside a file, and the raw
// header below.
inline bool hasCabinetSignature(const unsigned char* h) {
    return h[0] == 'M' && h[1] == 'S' && h[2] == 'C' && h[3] == 'F';
}
struct FixedHeader {
    bool signature = false;    // "MSCF"
    uint32_t cabinetSize = 0;  // cbCabinet
    uint32_t filesAt = 0;      // coffFiles
    uint16_t folderCount = 0;
    uint16_t fileCount = 0;
    uint16_t flags = 0;
    uint8_t versionMinor = 0;
    uint8_t versionMajor = 0;
};
FixedHeader decodeFixedHeader(const unsigned char* h);

// What 36 bytes that begin with `MSCF` are, `room` bytes before the end of the file: not a
// cabinet header, the header of a cabinet that fits in the file, or of one cut short there.
// A header passes with version 1.3, known flags, at least one folder and one file, and a
// file list after the folder entries and inside the cabinet. `why`, when given, says which
// check failed.
enum class HeaderCheck { NotAHeader, Whole, CutShort };
HeaderCheck checkFixedHeader(const unsigned char* h, uint64_t room, std::string* why = nullptr);

// Why libmspack drops an entry (RawHeader::faultText gives the words).
enum class EntryFault : uint8_t {
    None,
    FolderIndex,    // a folder index the cabinet does not have
    NoName,         // the cabinet ends where the name should be
    EmptyName,      // an empty name
    NameRunsToEnd,  // a name that runs to the end of the cabinet
    NameTooLong,    // a name of more than 255 bytes
};

struct RawEntry {
    uint32_t length = 0;
    uint32_t offset = 0;
    uint16_t folderIndex = 0;
    uint16_t attribs = 0;
    // Where the raw bytes of the name lie (RawHeader::name): in the header's bytes, or in
    // the names kept apart when `nameApart`; for a name that was cut off, the bytes read.
    uint32_t nameAt = 0;
    uint16_t nameSize = 0;
    bool nameApart = false;
    EntryFault fault = EntryFault::None;  // why libmspack drops the entry
    bool damagesRest = false;             // the entries after this one cannot be read (lostEntries)

    bool readable() const { return fault == EntryFault::None; }
    bool fromPrevious() const { return folderIndex == 0xFFFD || folderIndex == 0xFFFF; }
    bool toNext() const { return folderIndex == 0xFFFE || folderIndex == 0xFFFF; }
};

struct RawFolder {
    uint32_t dataOffset = 0;  // coffCabStart, from the start of the cabinet
    uint16_t blocks = 0;
    uint16_t compression = 0;  // typeCompress
};

struct RawHeader {
    uint32_t cabinetSize = 0;  // cbCabinet as the header gives it
    uint16_t folderCount = 0;
    uint16_t fileCount = 0;
    uint8_t dataReserve = 0;  // cbCFData: reserve bytes after each CFDATA header
    std::vector<RawFolder> folders;
    // In header order; empty unless asked for. After compact(), only the ones the set still
    // asks about.
    std::vector<RawEntry> entries;
    // Names libmspack cannot read (more than 255 bytes, or not ended), with where the entries
    // go on after them; the entries above are those it reads past them.
    std::vector<NameSkip> nameSkips;
    // Entries after a name that does not end before the cabinet's data: none can be read.
    unsigned lostEntries = 0;
    HeaderBytes bytes;       // what was read of the header, from the cabinet's start
    uint64_t entriesAt = 0;  // where the file entries start (after the folders)
    std::string namesApart;  // names that lie past the bytes kept (a damaged header)

    std::string_view name(const RawEntry& e) const {
        if (e.nameApart)
            return std::string_view(namesApart).substr(e.nameAt, e.nameSize);
        return {reinterpret_cast<const char*>(bytes.data()) + e.nameAt, e.nameSize};
    }
    // Once libmspack has read the header: keeps only the entries the set still asks about
    // (the ones libmspack drops, the ones that go on from or into a neighbour, and the first
    // entry of the same offset, length and name as any of those, so that findSame finds
    // what it found before), their names apart, and lets the header's bytes go. A sound
    // cabinet keeps a few entries, or none.
    void compact();
    bool continuesFromPrevious() const;  // the first folder began in an earlier cabinet
    // The entry for the same file (offset, length and name), or nullptr.
    const RawEntry* findSame(uint32_t offset, uint32_t length, const char* name) const;
    // Why libmspack drops the entry ("has an empty name"); empty for one it keeps.
    std::string faultText(const RawEntry& e) const;
};

// Reads the header of the cabinet that starts at byte `base` of the file at `path`, with
// the file entries when `entries` is set, in one pass over its bytes (kept in
// RawHeader::bytes). Nothing where libmspack would refuse the header; then `failure`, when
// given, says what is wrong with it.
//
// Without `entries`, the bytes up to the folders' data are read all the same (libmspack can
// read its header from them) and the file stays open: readRawEntries() reads the entries
// later, where they are asked for.
std::optional<RawHeader> readRawHeader(const std::string& path, uint64_t base, bool entries,
                                       std::string* failure = nullptr);
// The file entries of a header read without them. False where libmspack would refuse the
// header, with `failure`.
bool readRawEntries(RawHeader& raw, std::string* failure = nullptr);

}  // namespace brimlet::tool

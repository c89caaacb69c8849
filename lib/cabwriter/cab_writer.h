// A writer of Microsoft cabinet files and cabinet sets, for test fixtures and benchmark data.
//
// Describe the files and folders in a CabinetLayout, then either get the bytes of every cabinet in
// memory (buildCabinetSet, to patch them for fault tests) or have them written to a folder
// (writeCabinetSet, which streams each cabinet to disk as soon as it is laid out).
//
// Layout rules the writer follows:
// - Files are stored folder by folder, in the order they appear in CabinetLayout::files; a file's
//   offset in its folder is the sum of the sizes of the files of that folder before it.
// - Without splitSize and maxFilesPerCabinet the result is one cabinet; more than 65,535
//   file entries is then an error.
// - With splitSize, a cabinet is closed once it reaches that many bytes: the folder being
//   written goes on in the next cabinet, the CFDATA block that did not fit is split between
//   the two, and every file that needs both cabinets is listed in both (iFolder 0xFFFE in
//   the first, 0xFFFD in the second, 0xFFFF in a cabinet it passes through). A cabinet can
//   exceed splitSize by a few bytes when a split must leave at least one byte on each side.
// - With restartFolderAfterSpan (the default), a continued folder ends where the last file
//   continued into it ends, and the files after it start a new folder in that cabinet. This
//   is the layout libmspack reads in full: it drops the entries of a continued folder that
//   did not come from the previous cabinet.
// - With maxFilesPerCabinet (65,535 whenever splitSize is given), a cabinet that would list
//   more files is closed at a file boundary and the set goes on in a new cabinet.
// - Cabinets of a set link to each other by name (flags 0x0001 / 0x0002); the names written
//   into the headers may differ from the names on disk (headerNames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cabwriter {

enum class Compression : uint16_t { None = 0, MsZip = 1 };

// CFFILE attribute bits.
namespace attr {
constexpr uint16_t ReadOnly = 0x01;
constexpr uint16_t Hidden = 0x02;
constexpr uint16_t System = 0x04;
constexpr uint16_t Archive = 0x20;
constexpr uint16_t Exec = 0x40;
constexpr uint16_t NameIsUtf8 = 0x80;
}  // namespace attr

// MS-DOS date and time as stored in CFFILE (seconds are kept in 2-second steps).
constexpr uint16_t dosDate(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t dosTime(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct CabFile {
    std::string name;  // raw bytes, written as they are (folders separated by '\')
    std::string data;
    uint16_t date = dosDate(2024, 1, 15);
    uint16_t time = dosTime(10, 30, 0);
    uint16_t attribs = attr::Archive;
    int folder = 0;             // index into CabinetLayout::folders
    bool terminateName = true;  // false: no NUL after the name (a broken header)
};

struct CabFolder {
    Compression compression = Compression::MsZip;
};

// Reserve fields (flag 0x0004): cbCFHeader = header.size(), cbCFFolder = folder.size(),
// cbCFData = data.size(); the bytes follow the header, every CFFOLDER and every CFDATA header.
struct CabReserve {
    std::string header;
    std::string folder;
    std::string data;
};

struct CabinetLayout {
    std::vector<CabFolder> folders;  // empty: one MSZIP folder
    std::vector<CabFile> files;

    std::optional<uint64_t> splitSize;         // split into a set at about this many bytes
    std::optional<size_t> maxFilesPerCabinet;  // split into a set at this many file entries

    // Names of the cabinets on disk, by position in the set; missing ones are "cab-N.cab"
    // (N from 1). headerNames, where given and non-empty, are written into the previous /
    // next fields instead of the on-disk names; diskLabels default to "DISK N", also where
    // an empty one is given. With emptyDiskLabels every disk label is written empty (some
    // writers leave them so; libmspack refuses such headers).
    std::vector<std::string> cabinetNames;
    std::vector<std::string> headerNames;
    std::vector<std::string> diskLabels;
    bool emptyDiskLabels = false;

    uint16_t setId = 0x4242;
    uint16_t firstCabinetIndex = 0;  // iCabinet of the first cabinet written

    std::optional<CabReserve> reserve;
    bool checksums = true;        // false: every csum is 0
    bool mszipDictionary = true;  // each MSZIP block starts with the previous 32 KB as history
    int zlibLevel = 6;
    bool restartFolderAfterSpan = true;
};

// Offsets of the record fields that tests patch: CFHEADER's from the cabinet's start, the
// others from their entry (CabLayout says where the entries are).
namespace fields {
// CFHEADER
constexpr size_t kSignature = 0;
constexpr size_t kCbCabinet = 8;
constexpr size_t kCoffFiles = 16;
constexpr size_t kCFolders = 26;
constexpr size_t kCFiles = 28;
constexpr size_t kSetId = 32;
constexpr size_t kICabinet = 34;
// CFFOLDER
constexpr size_t kCoffCabStart = 0;
constexpr size_t kTypeCompress = 6;
// CFFILE
constexpr size_t kCbFile = 0;
constexpr size_t kUoffFolderStart = 4;
constexpr size_t kIFolder = 8;
}  // namespace fields

// Where things are inside one cabinet's bytes, for tests that patch them.
struct CabLayout {
    uint32_t size = 0;  // cbCabinet
    uint32_t coffFiles = 0;
    std::vector<uint32_t> folderEntries;  // offset of each CFFOLDER
    std::vector<uint32_t> fileEntries;    // offset of each CFFILE
    std::vector<uint16_t> fileFolders;    // iFolder written for each CFFILE
    std::vector<uint32_t> dataBlocks;     // offset of each CFDATA header, in file order
};

struct CabinetImage {
    std::string name;   // on-disk name
    std::string bytes;  // empty for writeCabinetSet
    CabLayout layout;
};

struct CabWriterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lays out the set and returns every cabinet's bytes. Throws CabWriterError.
std::vector<CabinetImage> buildCabinetSet(const CabinetLayout& layout);

// The bytes of a single cabinet; throws if the layout makes more than one.
std::string buildCabinet(const CabinetLayout& layout);

// Writes every cabinet of the set into dir (created if needed) and returns their layouts,
// with the on-disk paths in name. Throws CabWriterError.
std::vector<CabinetImage> writeCabinetSet(const CabinetLayout& layout,
                                          const std::filesystem::path& dir);

// Helpers for patching and for writing patched bytes back.
void putU16(std::string& bytes, size_t offset, uint16_t value);
void putU32(std::string& bytes, size_t offset, uint32_t value);
uint16_t getU16(const std::string& bytes, size_t offset);
uint32_t getU32(const std::string& bytes, size_t offset);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The CFDATA checksum fold of n bytes from seed (see the format notes).
uint32_t cabChecksum(const void* data, size_t n, uint32_t seed);

}  // namespace cabwriter

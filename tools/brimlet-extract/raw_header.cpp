#include "raw_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "common/little_endian.h"
#include "unique_fd.h"

namespace brimlet::tool {

namespace {

using common::readLe16;
using common::readLe32;

// A NUL-terminated string of at most 255 bytes, as libmspack reads one: 256 bytes are read,
// and after a string that is not terminated in them the position stays after them. An empty
// string is refused (the position stays after the 256 bytes) unless `emptyAllowed`:
// libmspack's cabd_read_string() takes an empty disk label of the previous or next cabinet
// (other writers leave them empty) and refuses an empty cabinet or file name. `out` views
// the header's bytes.
enum class Text { Ok, Missing, Unterminated, Empty };
Text readString(HeaderReader& in, std::string_view& out, bool emptyAllowed = false) {
    const uint64_t start = in.pos();
    size_t n = 0;
    const unsigned char* buf = in.take(256, n);
    const char* text = reinterpret_cast<const char*>(buf);
    if (n == 0) {
        out = {};
        return Text::Missing;
    }
    const void* nul = std::memchr(buf, 0, n);
    if (!nul) {
        out = std::string_view(text, n);
        return Text::Unterminated;
    }
    const size_t len = size_t(static_cast<const unsigned char*>(nul) - buf);
    out = std::string_view(text, len);
    if (len == 0 && !emptyAllowed)
        return Text::Empty;
    in.seek(start + len + 1);
    return Text::Ok;
}

// Where a name that libmspack cannot read ends, and whether the entries after it can be read
// from there: every one with a name that ends within 255 bytes and a folder the cabinet has,
// and all of them before `bound` (where the folders' data start). Where not, nothing.
std::optional<uint64_t> resumeAfter(HeaderReader& in, uint64_t nameAt, unsigned entriesAfter,
                                    uint16_t folderCount, uint64_t bound) {
    std::optional<uint64_t> end;
    for (uint64_t at = nameAt; at < bound && !end;) {
        in.seek(at);
        size_t n = 0;
        const unsigned char* buf = in.take(size_t(std::min<uint64_t>(256, bound - at)), n);
        if (n == 0)
            break;
        if (const void* nul = std::memchr(buf, 0, n))
            end = at + uint64_t(static_cast<const unsigned char*>(nul) - buf) + 1;
        at += n;
    }
    if (!end)
        return std::nullopt;
    in.seek(*end);
    std::string_view name;
    for (unsigned i = 0; i < entriesAfter; ++i) {
        unsigned char e[16];
        if (in.read(e, 16) != 16)
            return std::nullopt;
        const uint16_t folder = readLe16(e + 8);
        if ((folder < 0xFFFD && folder >= folderCount) || readString(in, name) != Text::Ok)
            return std::nullopt;
    }
    if (in.pos() > bound)
        return std::nullopt;
    in.seek(*end);
    return end;
}

}  // namespace

FixedHeader decodeFixedHeader(const unsigned char* h) {
    FixedHeader f;
    f.signature = hasCabinetSignature(h);
    f.cabinetSize = readLe32(h + 8);
    f.filesAt = readLe32(h + 16);
    f.versionMinor = h[24];
    f.versionMajor = h[25];
    f.folderCount = readLe16(h + 26);
    f.fileCount = readLe16(h + 28);
    f.flags = readLe16(h + 30);
    return f;
}

namespace {

// What libmspack itself refuses in the fixed header, or nothing.
const char* refusedCounts(const FixedHeader& f) {
    if (f.folderCount == 0)
        return "the header lists no folders";
    if (f.fileCount == 0)
        return "the header lists no files";
    return nullptr;
}

}  // namespace

HeaderCheck checkFixedHeader(const unsigned char* h, uint64_t room, std::string* why) {
    const FixedHeader f = decodeFixedHeader(h);
    const char* fault = nullptr;
    if (f.versionMajor != 1 || f.versionMinor != 3)
        fault = "its version is not 1.3";
    else if ((f.flags & ~0x0007) != 0)
        fault = "it has unknown flags";
    else if (const char* counts = refusedCounts(f))
        fault = counts;
    else if (f.filesAt < 36 + 8u * f.folderCount || f.filesAt >= f.cabinetSize)
        fault = "its file list would lie outside the cabinet";
    if (fault) {
        if (why)
            *why = fault;
        return HeaderCheck::NotAHeader;
    }
    return f.cabinetSize <= room ? HeaderCheck::Whole : HeaderCheck::CutShort;
}

std::string RawHeader::faultText(const RawEntry& e) const {
    std::string text;
    switch (e.fault) {
        case EntryFault::None:
            return text;
        case EntryFault::FolderIndex:
            text = "names folder index " + std::to_string(e.folderIndex) +
                   ", but the cabinet has " + std::to_string(folderCount) +
                   (folderCount == 1 ? " folder" : " folders");
            break;
        case EntryFault::NoName:
            text = "has no name: the cabinet ends there";
            break;
        case EntryFault::EmptyName:
            text = "has an empty name";
            break;
        case EntryFault::NameRunsToEnd:
            text = "has a name that runs to the end of the cabinet";
            break;
        case EntryFault::NameTooLong:
            text = "has a name of more than 255 bytes";
            break;
    }
    if (e.damagesRest) {
        text += ", and the header is damaged after it: " +
                (lostEntries == 1 ? std::string("the entry")
                                  : std::to_string(lostEntries) + " entries") +
                " after it cannot be read";
    }
    return text;
}

void RawHeader::compact() {
    // The offsets of the continued entries, and for each of their keys the first readable
    // entry that has it.
    std::unordered_set<uint32_t> spanOffsets;
    for (const RawEntry& e : entries) {
        if (e.readable() && (e.fromPrevious() || e.toNext()))
            spanOffsets.insert(e.offset);
    }
    std::vector<bool> keep(entries.size(), false);
    std::unordered_map<std::string, size_t> firstOfKey;  // "offset:length:name"
    std::string key;
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        if (!e.readable()) {
            keep[i] = true;
            continue;
        }
        if (!spanOffsets.count(e.offset))
            continue;
        key = std::to_string(e.offset) + ':' + std::to_string(e.length) + ':';
        key += name(e);
        firstOfKey.try_emplace(key, i);
        keep[i] = keep[i] || e.fromPrevious() || e.toNext();
    }
    for (const auto& [k, first] : firstOfKey) {
        (void)k;
        keep[first] = true;
    }
    std::vector<RawEntry> kept;
    std::string names;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!keep[i])
            continue;
        RawEntry e = entries[i];
        const std::string_view n = name(e);
        e.nameApart = true;
        e.nameAt = uint32_t(names.size());
        names.append(n);
        kept.push_back(e);
    }
    entries = std::move(kept);
    namesApart = std::move(names);
    bytes = HeaderBytes();
}

bool RawHeader::continuesFromPrevious() const {
    for (const RawEntry& e : entries) {
        if (e.readable() && e.fromPrevious())
            return true;
    }
    return false;
}

const RawEntry* RawHeader::findSame(uint32_t offset, uint32_t length, const char* name) const {
    for (const RawEntry& e : entries) {
        if (e.readable() && e.offset == offset && e.length == length && this->name(e) == name)
            return &e;
    }
    return nullptr;
}

namespace {

// The names and disk labels of the previous and next cabinets, where the flags say they are
// there. False where libmspack would refuse the header, with `why`.
bool readSetNames(HeaderReader& in, uint16_t flags, std::string& why) {
    std::string_view text;
    for (uint16_t flag : {uint16_t(0x0001), uint16_t(0x0002)}) {
        if (!(flags & flag))
            continue;
        const char* which = flag == 1 ? "previous" : "next";
        if (readString(in, text) != Text::Ok) {
            why =
                std::string("the name of the ") + which + " cabinet is empty, too long or cut off";
            return false;
        }
        if (readString(in, text, true) != Text::Ok) {
            why = std::string("the disk label of the ") + which + " cabinet is too long or cut off";
            return false;
        }
    }
    return true;
}

// Why libmspack drops an entry whose folder index is `folder` and whose name read so.
EntryFault faultOf(uint16_t folder, uint16_t folderCount, Text name, size_t nameSize) {
    if (folder < 0xFFFD && folder >= folderCount)
        return EntryFault::FolderIndex;
    switch (name) {
        case Text::Missing:
            return EntryFault::NoName;
        case Text::Empty:
            return EntryFault::EmptyName;
        case Text::Unterminated:
            return nameSize < 256 ? EntryFault::NameRunsToEnd : EntryFault::NameTooLong;
        case Text::Ok:
            break;
    }
    return EntryFault::None;
}

// The file entries, as libmspack reads them with the name skips noted here. False where it
// would refuse the header, with `why`. Nothing is allocated per entry: the names stay in the
// header's bytes (but for a damaged header's names past the bytes kept).
bool readEntries(HeaderReader& in, RawHeader& raw, uint64_t size, std::string& why) {
    uint64_t bound = size;  // the entries lie before the folders' data
    for (const RawFolder& f : raw.folders) {
        if (f.dataOffset > in.pos())
            bound = std::min<uint64_t>(bound, f.dataOffset);
    }
    raw.entries.reserve(raw.fileCount);
    for (unsigned i = 0; i < raw.fileCount; ++i) {
        unsigned char e[16];
        if (in.read(e, 16) != 16) {
            why = "the file ends inside the file list (at entry " + std::to_string(i + 1) + " of " +
                  std::to_string(raw.fileCount) + ") (a file of " + std::to_string(size) +
                  " bytes)";
            return false;
        }
        RawEntry& entry = raw.entries.emplace_back();
        entry.length = readLe32(e);
        entry.offset = readLe32(e + 4);
        entry.folderIndex = readLe16(e + 8);
        entry.attribs = readLe16(e + 14);
        const uint64_t nameAt = in.pos();
        std::string_view nameBytes;
        const Text name = readString(in, nameBytes);
        entry.nameSize = uint16_t(nameBytes.size());
        entry.nameAt = uint32_t(nameAt);
        if (nameAt + nameBytes.size() > raw.bytes.loaded()) {
            entry.nameApart = true;
            entry.nameAt = uint32_t(raw.namesApart.size());
            raw.namesApart.append(nameBytes);
        }
        entry.fault = faultOf(entry.folderIndex, raw.folderCount, name, nameBytes.size());
        const unsigned after = raw.fileCount - i - 1;
        // Only a name in the file list is skipped: entries that a count too large has read
        // from the folders' data are libmspack's to refuse.
        if (name == Text::Unterminated && after > 0 && nameAt < bound) {
            auto resume = resumeAfter(in, nameAt, after, raw.folderCount, bound);
            raw.nameSkips.push_back(NameSkip{nameAt, resume ? *resume : kNoMoreEntries});
            if (!resume) {
                entry.damagesRest = true;
                raw.lostEntries = after;
                return true;
            }
        }
    }
    return true;
}

// The most bytes a sound header with these counts and flags takes: every name and label at
// its longest, every reserve at its largest.
uint64_t largestHeader(const FixedHeader& f) {
    uint64_t n = 36;
    if (f.flags & 0x0004)
        n += 4 + 0xFFFF;
    n += ((f.flags & 0x0001) ? 512 : 0) + ((f.flags & 0x0002) ? 512 : 0);
    n += uint64_t(f.folderCount) * (8 + 0xFF) + uint64_t(f.fileCount) * (16 + 256);
    return n;
}

}  // namespace

std::optional<RawHeader> readRawHeader(const std::string& path, uint64_t base, bool entries,
                                       std::string* failure) {
    std::string ignored;
    std::string& why = failure ? *failure : ignored;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || uint64_t(st.st_size) < base) {
        why = "cannot be read";
        return std::nullopt;
    }
    const uint64_t size = uint64_t(st.st_size) - base;
    unsigned char h[36];
    if (::pread(fd.get(), h, 36, off_t(base)) != 36) {
        why = "the file ends inside the cabinet header (" + std::to_string(size) +
              " bytes of at least 36)";
        return std::nullopt;
    }
    const FixedHeader fixed = decodeFixedHeader(h);
    if (!fixed.signature) {
        why = "no cabinet signature";
        return std::nullopt;
    }
    if (const char* counts = refusedCounts(fixed)) {
        why = counts;
        return std::nullopt;
    }
    RawHeader raw;
    raw.bytes = HeaderBytes(std::move(fd), base, size, std::min(size, largestHeader(fixed)));
    HeaderReader in(raw.bytes);
    in.skip(36);
    raw.cabinetSize = fixed.cabinetSize;
    raw.folderCount = fixed.folderCount;
    raw.fileCount = fixed.fileCount;
    const std::string ofSize = " (a file of " + std::to_string(size) + " bytes)";
    size_t folderReserve = 0;
    if (fixed.flags & 0x0004) {
        unsigned char r[4];
        if (in.read(r, 4) != 4 || !in.skip(readLe16(r))) {
            why = "the file ends inside the header's reserved area" + ofSize;
            return std::nullopt;
        }
        folderReserve = r[2];
        raw.dataReserve = r[3];
    }
    if (!readSetNames(in, fixed.flags, why))
        return std::nullopt;
    raw.folders.reserve(raw.folderCount);
    for (unsigned i = 0; i < raw.folderCount; ++i) {
        unsigned char f[8];
        if (in.read(f, 8) != 8 || !in.skip(folderReserve)) {
            why = "the file ends inside the folder list (at folder " + std::to_string(i + 1) +
                  " of " + std::to_string(raw.folderCount) + ")" + ofSize;
            return std::nullopt;
        }
        raw.folders.push_back(RawFolder{readLe32(f), readLe16(f + 4), readLe16(f + 6)});
    }
    raw.entriesAt = in.pos();
    // A cabinet of a set has its entries read (they may go on into a neighbour): the bytes
    // up to the folders' data are loaded at once, as libmspack reads its header from them
    // first (it reads a name 256 bytes at a time). Another one keeps what was loaded so
    // far: libmspack reads the rest of its header from the file, and the entries are read
    // from there only where it finds damage.
    if (entries || (fixed.flags & 0x0003) != 0) {
        uint64_t bound = size;
        for (const RawFolder& f : raw.folders) {
            if (f.dataOffset > raw.entriesAt)
                bound = std::min<uint64_t>(bound, f.dataOffset);
        }
        raw.bytes.load(bound + 256);
    }
    if (entries && !readRawEntries(raw, &why))
        return std::nullopt;
    return raw;
}

bool readRawEntries(RawHeader& raw, std::string* failure) {
    std::string ignored;
    HeaderReader in(raw.bytes);
    in.seek(raw.entriesAt);
    const bool ok = readEntries(in, raw, raw.bytes.fileSize(), failure ? *failure : ignored);
    raw.bytes.doneReading();
    return ok;
}

}  // namespace brimlet::tool

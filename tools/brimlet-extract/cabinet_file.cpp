// One cabinet file of a set opened: a cabinet at its start, or the first one found inside it
// (an installer, a disk image), read again in salvage mode when libmspack refuses some of its
// entries, each of which is then named.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cabinet_set.h"
#include "listing.h"
#include "name_text.h"
#include "raw_header.h"
#include "unique_fd.h"

namespace fs = std::filesystem;

namespace brimlet::tool {

namespace {

std::vector<mscabd_file*> listOf(mscabd_cabinet* cab, size_t expected) {
    std::vector<mscabd_file*> files;
    files.reserve(expected);
    for (mscabd_file* f = cab->files; f; f = f->next)
        files.push_back(f);
    return files;
}

}  // namespace

CabinetSet::Search CabinetSet::findEmbedded(const std::string& native, uint64_t size,
                                            uint64_t from) {
    Search result;
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return result;
    constexpr size_t kChunk = 1 << 20;
    constexpr size_t kHeader = 36;
    std::vector<unsigned char> buf(kChunk + kHeader);
    for (uint64_t at = from; at < size; at += kChunk) {
        // Each chunk reads the 36 bytes after it too, so no header is cut in two.
        ssize_t got = ::pread(fd.get(), buf.data(), buf.size(), off_t(at));
        if (got <= 0)
            return result;
        const size_t n = size_t(got);
        const size_t scan = std::min(n, kChunk);
        for (size_t i = 0; i + 4 <= n && i < scan; ++i) {
            const void* hit = std::memchr(buf.data() + i, 'M', scan - i);
            if (!hit)
                break;
            i = size_t(static_cast<const unsigned char*>(hit) - buf.data());
            if (i + kHeader > n || !hasCabinetSignature(buf.data() + i))
                continue;
            const HeaderCheck check = checkFixedHeader(buf.data() + i, size - (at + i));
            if (check == HeaderCheck::NotAHeader)
                continue;
            // The last word is libmspack's: it reads the whole header and file list. A
            // cabinet cut short after its file list can still be listed.
            const std::string name = windowName(native, at + i);
            if (cabd_.canOpen(name)) {
                result.found = at + i;
                return result;
            }
            if (check == HeaderCheck::CutShort && !result.cut) {
                result.cut = at + i;
                result.cutSize = decodeFixedHeader(buf.data() + i).cabinetSize;
            }
        }
    }
    return result;
}

std::string CabinetSet::describeNonCabinet(const std::string& native, uint64_t size,
                                           const std::string& falseHeader) {
    if (size == 0)
        return "the file is empty";
    const std::string bytes = groupedCount(size) + (size == 1 ? " byte" : " bytes");
    if (!falseHeader.empty()) {
        return "a file of " + bytes + " that begins with MSCF but not with a cabinet header (" +
               falseHeader + "), with no cabinet inside it";
    }
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned char head[4096];
    ssize_t n = fd.valid() ? ::pread(fd.get(), head, sizeof head, 0) : -1;
    bool text = n > 0;
    for (ssize_t i = 0; i < n && text; ++i) {
        const unsigned char c = head[i];
        text = c == '\t' || c == '\n' || c == '\r' || c >= 0x20;
    }
    return (text ? "a text file of " : "a file of ") + bytes +
           ", with no cabinet header at its start or inside it";
}

// A file that begins with a header that passes the checks is a cabinet (also when it is cut
// short), and nothing is searched. One that begins with MSCF but fails the checks is still
// taken as it is when libmspack reads it (a field libmspack does not use may be wrong, such
// as the file list's offset), as it was before the checks; any other file is searched for
// the first cabinet inside it.
std::optional<std::string> CabinetSet::locate(CabinetPart& part, const std::string& shownName) {
    UniqueFd fd(::open(part.native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return shownName + ": cannot open cabinet (" + std::strerror(errno) + ")";
    unsigned char h[36];
    const ssize_t n = ::pread(fd.get(), h, sizeof h, 0);
    const bool signature = n >= 4 && hasCabinetSignature(h);
    std::string falseHeader;
    if (signature &&
        (n < 36 || checkFixedHeader(h, part.fileSize, &falseHeader) != HeaderCheck::NotAHeader)) {
        return std::nullopt;
    }
    if (signature) {
        if (cabd_.canOpen(part.native))
            return std::nullopt;
    }
    const Search search = findEmbedded(part.native, part.fileSize, signature ? 1 : 0);
    if (search.found) {
        part.base = *search.found;
        return std::nullopt;
    }
    if (search.cut) {
        return shownName + ": cannot read the cabinet: the cabinet at byte " +
               groupedCount(*search.cut) + " is cut short (" +
               groupedCount(part.fileSize - *search.cut) + " of " + groupedCount(search.cutSize) +
               " bytes)";
    }
    return shownName +
           ": not a cabinet: " + describeNonCabinet(part.native, part.fileSize, falseHeader);
}

// Entries libmspack dropped, each named.
void CabinetSet::nameDamaged(CabinetPart& part, const RawHeader& raw,
                             const std::string& shownName) {
    for (const RawEntry& e : raw.entries) {
        if (e.readable())
            continue;
        std::string shown = displayName(raw.name(e), e.attribs & MSCAB_ATTRIB_UTF_NAME);
        if (shown.size() > 60)
            shown = shown.substr(0, 60) + "...";
        if (shown.empty())
            shown = "(no name)";
        const std::string fault = raw.faultText(e);
        std::string warning = shown;
        warning.append(" (in ").append(shownName).append("): its entry ").append(fault);
        warning.append("; skipped");
        warnings_.push_back(std::move(warning));
        std::string why = "its entry in " + shownName;
        why.append(" ").append(fault);
        part.damaged.push_back(DamagedEntry{shown, std::move(why)});
    }
}

// The header is read from the file once: libmspack reads it from the bytes the raw reading
// loaded, and the raw reading goes through its entries only where libmspack's reading shows
// a sign of damage, or where the cabinet belongs to a set (its entries may go on into a
// neighbour). Where libmspack refuses entries (an empty name, a bad folder index), it
// rejects the whole cabinet, and the header is read again without them (openSalvaged), from
// the same bytes too. Then the raw header keeps only what the set still asks about.
std::optional<std::string> CabinetSet::readHeader(CabinetPart& part, const std::string& shownName) {
    part.path = windowName(part.native, part.base);
    std::string why;
    part.raw = readRawHeader(part.native, part.base, false, &why);
    part.rawRead = true;
    // The bytes libmspack reads from (none once the raw reading has failed and let them go).
    auto giveBytes = [&] {
        if (part.raw)
            cabd_.setHeaderBytes(part.path, part.raw->bytes.data(), part.raw->bytes.loaded());
        else
            cabd_.setHeaderBytes(part.path, nullptr, 0);
    };
    giveBytes();
    part.own = cabd_.open(part.path);
    const int code = part.own ? MSPACK_ERR_OK : cabd_.lastError();
    const bool inSet =
        part.own && (part.own.get()->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB));
    if (part.raw && (!part.own || inSet) && !readRawEntries(*part.raw, &why))
        part.raw.reset();
    if (code == MSPACK_ERR_DATAFORMAT) {
        giveBytes();
        part.own = openSalvaged(cabd_, part.path,
                                part.raw ? part.raw->nameSkips : std::vector<NameSkip>{});
        if (part.raw)
            nameDamaged(part, *part.raw, shownName);
    }
    cabd_.setHeaderBytes(part.path, nullptr, 0);
    if (part.raw)
        part.raw->compact();
    part.cab = part.own.get();
    if (part.cab)
        return std::nullopt;
    if (part.raw) {
        why = part.damaged.size() + part.raw->lostEntries == part.raw->fileCount
                  ? "none of its " + groupedCount(part.raw->fileCount) + " file entries can be read"
                  : std::string(mspackErrorText(code));
    }
    return shownName + ": cannot read the cabinet: " + why;
}

std::optional<std::string> CabinetSet::openNative(const fs::path& native,
                                                  const std::string& shownName,
                                                  std::unique_ptr<CabinetPart>& out) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        return shownName + ": cannot open cabinet (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(st.st_mode)) {
        return shownName + ": not a cabinet (" +
               (S_ISDIR(st.st_mode) ? "a folder" : "not a regular file") + ")";
    }
    std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen_.begin(), seen_.end(), id) != seen_.end()) {
        return shownName + ": the cabinet set loops back to this cabinet";
    }
    auto part = std::make_unique<CabinetPart>();
    part->native = native.string();
    part->diskName = native.filename().string();
    part->fileSize = uint64_t(st.st_size);
    if (auto error = locate(*part, shownName))
        return error;
    if (auto error = readHeader(*part, shownName))
        return error;
    // Where the file list cannot be read but libmspack took the header, its fixed part and
    // folders are read on their own.
    std::optional<RawHeader> folders;
    if (!part->raw)
        folders = readRawHeader(part->native, part->base, false);
    if (const RawHeader* head = part->raw ? &*part->raw : folders ? &*folders : nullptr) {
        part->headerSize = head->cabinetSize;
        part->rawFolders = head->folders;
        part->dataReserve = head->dataReserve;
    }
    if (part->base > 0 && part->base + part->headerSize > part->fileSize) {
        warnings_.push_back(shownName + ": the cabinet at byte " + groupedCount(part->base) +
                            " is cut short (" + groupedCount(part->fileSize - part->base) + " of " +
                            groupedCount(part->headerSize) + " bytes)");
    }
    part->files = listOf(part->cab, part->raw ? part->raw->fileCount : 0);
    seen_.push_back(id);
    out = std::move(part);
    return std::nullopt;
}

}  // namespace brimlet::tool

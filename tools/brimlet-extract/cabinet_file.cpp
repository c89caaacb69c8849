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
#include "unique_fd.h"

namespace fs = std::filesystem;

namespace brimlet::tool {

namespace {

std::vector<mscabd_file*> listOf(mscabd_cabinet* cab) {
    std::vector<mscabd_file*> files;
    for (mscabd_file* f = cab->files; f; f = f->next)
        files.push_back(f);
    return files;
}

bool beginsWithSignature(int fd) {
    char sig[4];
    return ::pread(fd, sig, 4, 0) == 4 && std::memcmp(sig, "MSCF", 4) == 0;
}

uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Whether the 36 bytes at `at` can be the header of a cabinet inside a file of `size` bytes:
// version 1.3, known flags, at least one folder and one file, a file list after the folder
// entries and inside the cabinet, and a cabinet that fits in the file.
bool plausibleHeader(const unsigned char* h, uint64_t at, uint64_t size) {
    const uint32_t cabinetSize = le32(h + 8);
    const uint32_t filesAt = le32(h + 16);
    const uint16_t folders = le16(h + 26);
    const uint16_t files = le16(h + 28);
    const uint16_t flags = le16(h + 30);
    return h[24] == 3 && h[25] == 1 && (flags & ~0x0007) == 0 && folders > 0 && files > 0 &&
           filesAt >= 36 + 8u * folders && filesAt < cabinetSize && at + cabinetSize <= size;
}

}  // namespace

std::optional<uint64_t> CabinetSet::findEmbedded(const std::string& native, uint64_t size) {
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    constexpr size_t kChunk = 1 << 20;
    constexpr size_t kHeader = 36;
    std::vector<unsigned char> buf(kChunk + kHeader);
    for (uint64_t at = 0; at < size; at += kChunk) {
        // Each chunk reads the 36 bytes after it too, so no header is cut in two.
        ssize_t got = ::pread(fd.get(), buf.data(), buf.size(), off_t(at));
        if (got <= 0)
            return std::nullopt;
        const size_t n = size_t(got);
        const size_t scan = std::min(n, kChunk);
        for (size_t i = 0; i + 4 <= n && i < scan; ++i) {
            const void* hit = std::memchr(buf.data() + i, 'M', scan - i);
            if (!hit)
                break;
            i = size_t(static_cast<const unsigned char*>(hit) - buf.data());
            if (i + kHeader > n || std::memcmp(buf.data() + i, "MSCF", 4) != 0)
                continue;
            if (!plausibleHeader(buf.data() + i, at + i, size))
                continue;
            // The last word is libmspack's: it reads the whole header and file list.
            const std::string name = windowName(native, at + i);
            if (mscabd_cabinet* cab = cabd_->open(cabd_.get(), name.c_str())) {
                cabd_->close(cabd_.get(), cab);
                return at + i;
            }
        }
    }
    return std::nullopt;
}

std::string CabinetSet::describeNonCabinet(const std::string& native, uint64_t size) {
    if (size == 0)
        return "the file is empty";
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned char head[4096];
    ssize_t n = fd.valid() ? ::pread(fd.get(), head, sizeof head, 0) : -1;
    bool text = n > 0;
    for (ssize_t i = 0; i < n && text; ++i) {
        const unsigned char c = head[i];
        text = c == '\t' || c == '\n' || c == '\r' || c >= 0x20;
    }
    std::string what = text ? "a text file of " : "a file of ";
    what += groupedCount(size) + (size == 1 ? " byte" : " bytes");
    return what + ", with no cabinet header at its start or inside it";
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
    {
        UniqueFd fd(::open(part->native.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid())
            return shownName + ": cannot open cabinet (" + std::strerror(errno) + ")";
        if (!beginsWithSignature(fd.get())) {
            // An installer or a disk image: the first cabinet inside it stands for the file.
            auto found = findEmbedded(part->native, part->fileSize);
            if (!found)
                return shownName +
                       ": not a cabinet: " + describeNonCabinet(part->native, part->fileSize);
            part->base = *found;
        }
    }
    part->path = windowName(part->native, part->base);
    part->cab = cabd_->open(cabd_.get(), part->path.c_str());
    int code = part->cab ? MSPACK_ERR_OK : cabd_.lastError();
    bool salvaged = false;
    if (code == MSPACK_ERR_DATAFORMAT) {
        // Entries libmspack cannot take (an empty name, a bad folder index) reject the whole
        // cabinet; read it again without them. Salvage mode is for reading headers only: it
        // would also let extraction ignore bad checksums.
        cabd_->set_param(cabd_.get(), MSCABD_PARAM_SALVAGE, 1);
        part->cab = cabd_->open(cabd_.get(), part->path.c_str());
        cabd_->set_param(cabd_.get(), MSCABD_PARAM_SALVAGE, 0);
        salvaged = part->cab != nullptr;
    }
    // Entries libmspack dropped, each named.
    auto nameDamaged = [&](const RawHeader& raw) {
        for (const RawEntry& e : raw.entries) {
            if (e.readable())
                continue;
            std::string shown = displayName(e.name, e.attribs & MSCAB_ATTRIB_UTF_NAME);
            if (shown.size() > 60)
                shown = shown.substr(0, 60) + "...";
            if (shown.empty())
                shown = "(no name)";
            std::string warning = shown;
            warning += " (in " + shownName + "): its entry " + e.fault + "; skipped";
            warnings_.push_back(std::move(warning));
            part->damaged.push_back(
                DamagedEntry{shown, "its entry in " + shownName + " " + e.fault});
        }
    };
    if (!part->cab) {
        std::string why;
        auto raw = readRawHeader(part->native, part->base, true, &why);
        if (raw) {
            nameDamaged(*raw);
            why = part->damaged.size() == raw->entries.size()
                      ? "none of its " + groupedCount(raw->entries.size()) +
                            " file entries can be read"
                      : std::string(mspackErrorText(code));
        }
        return shownName + ": cannot read the cabinet: " + why;
    }
    if (salvaged) {
        part->raw = readRawHeader(part->native, part->base, true);
        part->rawRead = true;
        if (part->raw)
            nameDamaged(*part->raw);
    }
    if (auto head = part->rawRead ? part->raw : readRawHeader(part->native, part->base, false)) {
        part->headerSize = head->cabinetSize;
        part->rawFolders = head->folders;
        part->dataReserve = head->dataReserve;
    }
    part->files = listOf(part->cab);
    seen_.push_back(id);
    out = std::move(part);
    return std::nullopt;
}

}  // namespace brimlet::tool

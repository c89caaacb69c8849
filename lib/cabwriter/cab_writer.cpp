// Lays a CabinetLayout out into one cabinet or a chained set and writes the bytes.
//
// The layout is made in one pass over the folders' data, block by block: a cabinet is closed
// when the next CFDATA piece would take it past the split size (the block is then split and
// its folder continued) or when it would list too many files (it is then closed at a file
// boundary). Each cabinet is written out as soon as it is closed; the header can only be made
// then, because it lists every file whose data the cabinet holds.
#include "cab_writer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include "cab_mszip.h"
#include "cab_sink.h"

namespace cabwriter {
namespace {

constexpr uint32_t kBlockMax = 32768;
constexpr size_t kMaxEntries = 65535;
constexpr uint16_t kFromPrev = 0xFFFD;
constexpr uint16_t kToNext = 0xFFFE;
constexpr uint16_t kPrevAndNext = 0xFFFF;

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

struct PhysicalFolder {
    size_t logical = 0;
    std::vector<Piece> pieces;
};

struct Entry {
    size_t file = 0;      // index into CabinetLayout::files
    uint32_t offset = 0;  // in the folder, counted from where it began (in an earlier cabinet)
    size_t folder = 0;    // index of the CFFOLDER in this cabinet
    bool fromPrev = false;
    bool toNext = false;
};

struct Cabinet {
    unsigned index = 0;
    std::vector<PhysicalFolder> folders;
    std::vector<Entry> entries;
    uint64_t folderBytes = 0;
    uint64_t fileBytes = 0;
    uint64_t dataBytes = 0;
};

void appendU8(std::string& s, uint8_t v) {
    s.push_back(static_cast<char>(v));
}
void appendU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void appendU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

class SetWriter {
public:
    using OpenSink = std::function<std::unique_ptr<Sink>(CabinetImage&)>;

    SetWriter(const CabinetLayout& layout, OpenSink open)
        : layout_(layout), open_(std::move(open)) {
        validate();
    }

    std::vector<CabinetImage> run() {
        cur_ = Cabinet{};
        for (size_t i = 0; i < lfs_.size(); ++i) {
            layoutFolder(i);
        }
        closeCabinet(false);
        return std::move(out_);
    }

private:
    void validate() {
        std::vector<CabFolder> folders = layout_.folders;
        if (folders.empty()) {
            folders.push_back(CabFolder{});
        }
        lfs_.resize(folders.size());
        for (size_t i = 0; i < folders.size(); ++i) {
            lfs_[i].compression = folders[i].compression;
        }
        for (size_t i = 0; i < layout_.files.size(); ++i) {
            const CabFile& f = layout_.files[i];
            if (f.folder < 0 || static_cast<size_t>(f.folder) >= lfs_.size()) {
                throw CabWriterError("file " + std::to_string(i) + " names no folder");
            }
            if (f.data.size() > std::numeric_limits<uint32_t>::max()) {
                throw CabWriterError("file " + std::to_string(i) + " is 4 GiB or more");
            }
            LogicalFolder& lf = lfs_[f.folder];
            lf.files.push_back(i);
            lf.starts.push_back(lf.size);
            lf.size += f.data.size();
        }
        splitting_ = layout_.splitSize.has_value() || layout_.maxFilesPerCabinet.has_value();
        limit_ = layout_.splitSize.value_or(std::numeric_limits<uint64_t>::max());
        maxFiles_ = splitting_ ? layout_.maxFilesPerCabinet.value_or(kMaxEntries)
                               : std::numeric_limits<size_t>::max();
        if (splitting_ && (maxFiles_ == 0 || maxFiles_ > kMaxEntries)) {
            throw CabWriterError("maxFilesPerCabinet must be 1 to 65535");
        }
        if (!splitting_ && layout_.files.size() > kMaxEntries) {
            throw CabWriterError("a cabinet holds at most 65535 files; " +
                                 std::to_string(layout_.files.size()) + " given");
        }
        if (layout_.files.empty()) {
            throw CabWriterError("a cabinet needs at least one file");
        }
        if (layout_.reserve) {
            if (layout_.reserve->header.size() > 65535 || layout_.reserve->folder.size() > 255 ||
                layout_.reserve->data.size() > 255) {
                throw CabWriterError("reserve too large");
            }
            resF_ = layout_.reserve->folder.size();
            resD_ = layout_.reserve->data.size();
        }
    }

    std::string diskName(unsigned i) const {
        if (i < layout_.cabinetNames.size() && !layout_.cabinetNames[i].empty()) {
            return layout_.cabinetNames[i];
        }
        return "cab-" + std::to_string(i + 1) + ".cab";
    }
    std::string headerName(unsigned i) const {
        if (i < layout_.headerNames.size() && !layout_.headerNames[i].empty()) {
            return layout_.headerNames[i];
        }
        return diskName(i);
    }
    std::string diskLabel(unsigned i) const {
        if (layout_.emptyDiskLabels) {
            return {};
        }
        if (i < layout_.diskLabels.size() && !layout_.diskLabels[i].empty()) {
            return layout_.diskLabels[i];
        }
        return "DISK " + std::to_string(i + 1);
    }

    uint64_t fixedHeaderBytes(unsigned i, bool hasNext) const {
        uint64_t n = 36;
        if (layout_.reserve) {
            n += 4 + layout_.reserve->header.size();
        }
        if (i > 0) {
            n += headerName(i - 1).size() + diskLabel(i - 1).size() + 2;
        }
        if (hasNext) {
            n += headerName(i + 1).size() + diskLabel(i + 1).size() + 2;
        }
        return n;
    }
    uint64_t used() const {
        return fixedHeaderBytes(cur_.index, splitting_) + cur_.folderBytes + cur_.fileBytes +
               cur_.dataBytes;
    }
    uint64_t entryBytes(size_t file) const {
        const CabFile& f = layout_.files[file];
        return 16 + f.name.size() + (f.terminateName ? 1 : 0);
    }
    uint64_t fileEnd(const LogicalFolder& lf, size_t k) const {
        return lf.starts[k] + layout_.files[lf.files[k]].data.size();
    }

    void gather(const LogicalFolder& lf, uint64_t offset, size_t n, std::string& out) const {
        out.clear();
        out.reserve(n);
        size_t i =
            std::upper_bound(lf.starts.begin(), lf.starts.end(), offset) - lf.starts.begin() - 1;
        while (n > 0) {
            const std::string& d = layout_.files[lf.files[i]].data;
            uint64_t inFile = offset - lf.starts[i];
            if (inFile < d.size()) {
                size_t take = std::min<uint64_t>(n, d.size() - inFile);
                out.append(d, inFile, take);
                offset += take;
                n -= take;
            }
            ++i;
        }
    }

    void layoutFolder(size_t li) {
        const LogicalFolder& lf = lfs_[li];
        spanEnd_.reset();
        beginPhysical(li, 0, !lf.files.empty());
        const size_t count = lf.files.size();
        size_t next = 0;  // first file not yet entered in a cabinet
        size_t lo = 0;    // first file whose data is not complete before pos
        uint64_t pos = 0;
        std::string raw;
        while (pos < lf.size || next < count) {
            while (lo < next && fileEnd(lf, lo) <= pos) {
                ++lo;
            }
            uint64_t be = std::min<uint64_t>(pos + kBlockMax, lf.size);
            if (spanEnd_ && layout_.restartFolderAfterSpan) {
                be = std::min(be, *spanEnd_);
            }
            // Empty files at the very end join the last block, except after a continued
            // folder: libmspack takes every entry of a continued folder for a copy of one in
            // the cabinet before, so a file must not start there; they go in a new folder.
            const bool inSpan = spanEnd_ && layout_.restartFolderAfterSpan;
            size_t hi = next;
            while (hi < count && (lf.starts[hi] < be || (be == lf.size && !inSpan))) {
                ++hi;
            }
            const size_t room =
                cur_.entries.size() >= maxFiles_ ? 0 : maxFiles_ - cur_.entries.size();
            bool cutAfter = false;
            if (hi - next > room) {
                const uint64_t cut = lf.starts[next + room];
                hi = next + room;
                if (cut == pos) {
                    // Only empty files lie before the cut: enter them and start afresh.
                    for (; next < hi; ++next) {
                        addEntry(lf, next);
                    }
                    rollClean();
                    beginPhysical(li, pos, false);
                    spanEnd_.reset();
                    continue;
                }
                be = cut;
                cutAfter = true;
            }
            for (; next < hi; ++next) {
                addEntry(lf, next);
            }
            if (be > pos) {
                gather(lf, pos, be - pos, raw);
                placeBlock(li, pos, raw, lo, hi);
            }
            pos = be;
            if (cutAfter) {
                rollClean();
                beginPhysical(li, pos, false);
                spanEnd_.reset();
                continue;
            }
            if (spanEnd_ && pos >= *spanEnd_) {
                spanEnd_.reset();
                if (layout_.restartFolderAfterSpan && (pos < lf.size || next < count)) {
                    beginPhysical(li, pos, true);
                }
            }
        }
    }

    void beginPhysical(size_t li, uint64_t chainBase, bool checkRoom) {
        if (checkRoom && splitting_ && !cur_.entries.empty() &&
            (used() + 8 + resF_ + 8 + resD_ + 1 > limit_ || cur_.entries.size() >= maxFiles_)) {
            rollClean();
        }
        cur_.folders.push_back(PhysicalFolder{li, {}});
        cur_.folderBytes += 8 + resF_;
        chainBase_ = chainBase;
        history_.clear();
    }

    void addEntry(const LogicalFolder& lf, size_t k) {
        const uint64_t offset = lf.starts[k] - chainBase_;
        if (offset + layout_.files[lf.files[k]].data.size() >
            std::numeric_limits<uint32_t>::max()) {
            throw CabWriterError("a folder holds more than 4 GiB");
        }
        cur_.entries.push_back(Entry{lf.files[k], static_cast<uint32_t>(offset),
                                     cur_.folders.size() - 1, false, false});
        cur_.fileBytes += entryBytes(lf.files[k]);
    }

    void placeBlock(size_t li, uint64_t pos, const std::string& raw, size_t lo, size_t hi) {
        const bool stored = lfs_[li].compression == Compression::None;
        std::string encoded;
        if (!stored) {
            if (!zip_) {
                zip_ = std::make_unique<MsZipCompressor>(layout_.zlibLevel);
            }
            encoded = zip_->compress(raw, layout_.mszipDictionary ? history_ : std::string());
        }
        history_ = raw;
        const std::string& data = stored ? raw : encoded;
        const auto cbUncomp = static_cast<uint16_t>(raw.size());
        size_t off = 0;
        while (true) {
            const size_t rest = data.size() - off;
            const uint64_t head = used() + 8 + resD_;
            if (!splitting_ || rest < 2 || head + rest <= limit_) {
                addPiece(data, off, rest, cbUncomp, stored, pos);
                return;
            }
            size_t part = head < limit_ ? limit_ - head : 0;
            part = std::clamp<size_t>(part, 1, rest - 1);
            addPiece(data, off, part, 0, stored, pos);
            off += part;
            rollSpan(li, lo, hi);
        }
    }

    void addPiece(const std::string& data, size_t off, size_t n, uint16_t cbUncomp, bool stored,
                  uint64_t blockPos) {
        Piece p;
        p.cbData = static_cast<uint16_t>(n);
        p.cbUncomp = cbUncomp;
        if (layout_.checksums) {
            std::string sizes;
            appendU16(sizes, p.cbData);
            appendU16(sizes, p.cbUncomp);
            p.csum = cabChecksum(sizes.data(), 4, cabChecksum(data.data() + off, n, 0));
        }
        if (stored) {
            p.rawOffset = blockPos + off;
        } else {
            p.bytes = data.substr(off, n);
        }
        auto& pieces = cur_.folders.back().pieces;
        if (pieces.size() == 65535) {
            throw CabWriterError("more than 65535 data blocks in one folder of a cabinet");
        }
        pieces.push_back(std::move(p));
        cur_.dataBytes += 8 + resD_ + n;
    }

    // The current block did not fit: every file with data in it goes on in the next cabinet.
    void rollSpan(size_t li, size_t lo, size_t hi) {
        const size_t n = hi - lo;
        std::vector<Entry> carried(cur_.entries.end() - n, cur_.entries.end());
        for (auto it = cur_.entries.end() - n; it != cur_.entries.end(); ++it) {
            it->toNext = true;
        }
        const LogicalFolder& lf = lfs_[li];
        uint64_t end = spanEnd_.value_or(0);
        for (size_t k = lo; k < hi; ++k) {
            end = std::max(end, fileEnd(lf, k));
        }
        spanEnd_ = end;
        const unsigned index = cur_.index;
        closeCabinet(true);
        cur_ = Cabinet{};
        cur_.index = index + 1;
        cur_.folders.push_back(PhysicalFolder{li, {}});
        cur_.folderBytes += 8 + resF_;
        for (Entry e : carried) {
            e.fromPrev = true;
            e.toNext = false;
            e.folder = 0;
            cur_.fileBytes += entryBytes(e.file);
            cur_.entries.push_back(e);
        }
    }

    // Closes the current cabinet at a folder boundary; the set goes on in a new one.
    void rollClean() {
        const unsigned index = cur_.index;
        closeCabinet(true);
        cur_ = Cabinet{};
        cur_.index = index + 1;
    }

    void closeCabinet(bool hasNext) {
        const Cabinet& c = cur_;
        if (c.entries.size() > kMaxEntries) {
            throw CabWriterError("a cabinet would list more than 65535 files");
        }
        if (c.folders.size() > 65535) {
            throw CabWriterError("a cabinet would hold more than 65535 folders");
        }
        CabinetImage img;
        img.name = diskName(c.index);
        CabLayout& lay = img.layout;

        uint16_t flags = 0;
        if (c.index > 0) {
            flags |= 0x0001;
        }
        if (hasNext) {
            flags |= 0x0002;
        }
        if (layout_.reserve) {
            flags |= 0x0004;
        }
        std::string h;
        h.reserve(fixedHeaderBytes(c.index, hasNext) + c.folderBytes + c.fileBytes);
        h += "MSCF";
        appendU32(h, 0);
        appendU32(h, 0);  // cbCabinet, set below
        appendU32(h, 0);
        appendU32(h, 0);  // coffFiles, set below
        appendU32(h, 0);
        appendU8(h, 3);
        appendU8(h, 1);
        appendU16(h, static_cast<uint16_t>(c.folders.size()));
        appendU16(h, static_cast<uint16_t>(c.entries.size()));
        appendU16(h, flags);
        appendU16(h, layout_.setId);
        appendU16(h, static_cast<uint16_t>(layout_.firstCabinetIndex + c.index));
        if (layout_.reserve) {
            appendU16(h, static_cast<uint16_t>(layout_.reserve->header.size()));
            appendU8(h, static_cast<uint8_t>(resF_));
            appendU8(h, static_cast<uint8_t>(resD_));
            h += layout_.reserve->header;
        }
        auto appendName = [&h](const std::string& s) {
            h += s;
            h.push_back('\0');
        };
        if (flags & 0x0001) {
            appendName(headerName(c.index - 1));
            appendName(diskLabel(c.index - 1));
        }
        if (flags & 0x0002) {
            appendName(headerName(c.index + 1));
            appendName(diskLabel(c.index + 1));
        }
        uint64_t dataAt = h.size() + c.folderBytes + c.fileBytes;
        const uint64_t total = dataAt + c.dataBytes;
        if (total > std::numeric_limits<uint32_t>::max()) {
            throw CabWriterError("a cabinet would be 4 GiB or more");
        }
        for (const PhysicalFolder& f : c.folders) {
            lay.folderEntries.push_back(static_cast<uint32_t>(h.size()));
            appendU32(h, f.pieces.empty() ? 0 : static_cast<uint32_t>(dataAt));
            appendU16(h, static_cast<uint16_t>(f.pieces.size()));
            appendU16(h, static_cast<uint16_t>(lfs_[f.logical].compression));
            if (layout_.reserve) {
                h += layout_.reserve->folder;
            }
            for (const Piece& p : f.pieces) {
                dataAt += 8 + resD_ + p.cbData;
            }
        }
        lay.coffFiles = static_cast<uint32_t>(h.size());
        for (const Entry& e : c.entries) {
            const CabFile& f = layout_.files[e.file];
            uint16_t iFolder = static_cast<uint16_t>(e.folder);
            if (e.fromPrev && e.toNext) {
                iFolder = kPrevAndNext;
            } else if (e.fromPrev) {
                iFolder = kFromPrev;
            } else if (e.toNext) {
                iFolder = kToNext;
            }
            lay.fileEntries.push_back(static_cast<uint32_t>(h.size()));
            lay.fileFolders.push_back(iFolder);
            appendU32(h, static_cast<uint32_t>(f.data.size()));
            appendU32(h, e.offset);
            appendU16(h, iFolder);
            appendU16(h, f.date);
            appendU16(h, f.time);
            appendU16(h, f.attribs);
            h += f.name;
            if (f.terminateName) {
                h.push_back('\0');
            }
        }
        lay.size = static_cast<uint32_t>(total);
        putU32(h, 8, lay.size);
        putU32(h, 16, lay.coffFiles);

        std::unique_ptr<Sink> sink = open_(img);
        sink->write(h);
        uint64_t at = h.size();
        std::string raw;
        std::string blockHead;
        for (const PhysicalFolder& f : c.folders) {
            for (const Piece& p : f.pieces) {
                lay.dataBlocks.push_back(static_cast<uint32_t>(at));
                blockHead.clear();
                appendU32(blockHead, p.csum);
                appendU16(blockHead, p.cbData);
                appendU16(blockHead, p.cbUncomp);
                if (layout_.reserve) {
                    blockHead += layout_.reserve->data;
                }
                sink->write(blockHead);
                if (lfs_[f.logical].compression == Compression::None) {
                    gather(lfs_[f.logical], p.rawOffset, p.cbData, raw);
                    sink->write(raw);
                } else {
                    sink->write(p.bytes);
                }
                at += blockHead.size() + p.cbData;
            }
        }
        sink->finish();
        out_.push_back(std::move(img));
    }

    const CabinetLayout& layout_;
    OpenSink open_;
    std::vector<LogicalFolder> lfs_;
    bool splitting_ = false;
    uint64_t limit_ = 0;
    size_t maxFiles_ = 0;
    size_t resF_ = 0;
    size_t resD_ = 0;
    Cabinet cur_;
    uint64_t chainBase_ = 0;           // folder offset where the current CFFOLDER chain began
    std::optional<uint64_t> spanEnd_;  // end of the files continued into the current cabinet
    std::string history_;              // last block of the current chain, for MSZIP
    std::unique_ptr<MsZipCompressor> zip_;
    std::vector<CabinetImage> out_;
};

}  // namespace

std::vector<CabinetImage> buildCabinetSet(const CabinetLayout& layout) {
    SetWriter w(layout, [](CabinetImage& img) { return std::make_unique<StringSink>(img.bytes); });
    return w.run();
}

std::string buildCabinet(const CabinetLayout& layout) {
    auto set = buildCabinetSet(layout);
    if (set.size() != 1) {
        throw CabWriterError("the layout makes " + std::to_string(set.size()) + " cabinets");
    }
    return std::move(set.front().bytes);
}

std::vector<CabinetImage> writeCabinetSet(const CabinetLayout& layout,
                                          const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw CabWriterError("cannot create " + dir.string() + ": " + ec.message());
    }
    SetWriter w(layout, [&dir](CabinetImage& img) {
        img.name = (dir / img.name).string();
        return std::make_unique<FileSink>(img.name);
    });
    return w.run();
}

}  // namespace cabwriter

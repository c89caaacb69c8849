// Lays a CabinetLayout out into one cabinet or a chained set.
//
// The layout is made in one pass over the folders' data, block by block: a cabinet is closed
// when the next CFDATA piece would take it past the split size (the block is then split and
// its folder continued) or when it would list too many files (it is then closed at a file
// boundary). Each cabinet is written out as soon as it is closed (cab_records.cpp); the
// layout is checked first (cab_plan.cpp).
#include "cab_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "cab_internal.h"
#include "cab_mszip.h"

namespace cabwriter {
namespace {

constexpr uint32_t kBlockMax = 32768;

// Lays the folders out into cabinets, block by block, and has each cabinet written as soon
// as it is closed.
class SetWriter {
public:
    SetWriter(const CabinetLayout& layout, OpenSink open)
        : plan_(layout), layout_(layout), open_(std::move(open)) {}

    std::vector<CabinetImage> run() {
        cur_ = Cabinet{};
        for (size_t i = 0; i < plan_.folders().size(); ++i) {
            layoutFolder(i);
        }
        closeCabinet(false);
        return std::move(out_);
    }

private:
    // How far the layout of one folder has got.
    struct Cursor {
        size_t li = 0;     // the folder
        size_t next = 0;   // first file not yet entered in a cabinet
        size_t lo = 0;     // first file whose data is not complete before pos
        uint64_t pos = 0;  // in the folder's data
    };

    uint64_t used() const {
        return plan_.fixedHeaderBytes(cur_.index, plan_.splitting()) + cur_.folderBytes +
               cur_.fileBytes + cur_.dataBytes;
    }
    size_t roomForEntries() const {
        const size_t maxFiles = plan_.maxFiles();
        return cur_.entries.size() >= maxFiles ? 0 : maxFiles - cur_.entries.size();
    }
    bool restartsAfterSpan() const { return spanEnd_ && layout_.restartFolderAfterSpan; }

    void layoutFolder(size_t li) {
        const LogicalFolder& lf = plan_.folders()[li];
        spanEnd_.reset();
        beginPhysical(li, 0, !lf.files.empty());
        Cursor at{li};
        while (at.pos < lf.size || at.next < lf.files.size()) {
            layoutBlock(lf, at);
        }
    }

    // Lays out the next block of the folder's data and enters the files that start in it.
    void layoutBlock(const LogicalFolder& lf, Cursor& at) {
        while (at.lo < at.next && plan_.fileEnd(lf, at.lo) <= at.pos) {
            ++at.lo;
        }
        const uint64_t be = blockEnd(lf, at.pos);
        size_t hi = filesStartingBefore(lf, at.next, be);
        if (hi - at.next > roomForEntries()) {
            // Too many files for this cabinet: close it where the first file that does not
            // fit begins, and go on in a new one.
            hi = at.next + roomForEntries();
            const uint64_t cut = lf.starts[hi];
            enterFiles(lf, at.next, hi);
            if (cut > at.pos) {
                placeRange(at.li, at.pos, cut, at.lo, hi);
                at.pos = cut;
            }
            rollClean();
            beginPhysical(at.li, at.pos, false);
            spanEnd_.reset();
            return;
        }
        enterFiles(lf, at.next, hi);
        if (be > at.pos) {
            placeRange(at.li, at.pos, be, at.lo, hi);
        }
        at.pos = be;
        if (spanEnd_ && at.pos >= *spanEnd_) {
            spanEnd_.reset();
            if (layout_.restartFolderAfterSpan && (at.pos < lf.size || at.next < lf.files.size())) {
                beginPhysical(at.li, at.pos, true);
            }
        }
    }

    // Where the block from pos ends: a full block, the folder's end, or the end of the
    // files continued into this cabinet when the folder restarts there.
    uint64_t blockEnd(const LogicalFolder& lf, uint64_t pos) const {
        uint64_t be = std::min<uint64_t>(pos + kBlockMax, lf.size);
        if (restartsAfterSpan()) {
            be = std::min(be, *spanEnd_);
        }
        return be;
    }

    // The files from next on that start before be. Empty files at the very end join the last
    // block, except after a continued folder: libmspack takes every entry of a continued
    // folder for a copy of one in the cabinet before, so a file must not start there; they go
    // in a new folder.
    size_t filesStartingBefore(const LogicalFolder& lf, size_t next, uint64_t be) const {
        const bool inSpan = restartsAfterSpan();
        size_t hi = next;
        while (hi < lf.files.size() && (lf.starts[hi] < be || (be == lf.size && !inSpan))) {
            ++hi;
        }
        return hi;
    }

    void enterFiles(const LogicalFolder& lf, size_t& next, size_t hi) {
        for (; next < hi; ++next) {
            addEntry(lf, next);
        }
    }

    // The folder's data from pos to end as one block; files lo to hi have data in it.
    void placeRange(size_t li, uint64_t pos, uint64_t end, size_t lo, size_t hi) {
        plan_.gather(plan_.folders()[li], pos, end - pos, raw_);
        placeBlock(li, pos, raw_, lo, hi);
    }

    void beginPhysical(size_t li, uint64_t chainBase, bool checkRoom) {
        const uint64_t resF = plan_.folderReserve();
        if (checkRoom && plan_.splitting() && !cur_.entries.empty() &&
            (used() + 8 + resF + 8 + plan_.dataReserve() + 1 > plan_.limit() ||
             cur_.entries.size() >= plan_.maxFiles())) {
            rollClean();
        }
        cur_.folders.push_back(PhysicalFolder{li, {}});
        cur_.folderBytes += 8 + resF;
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
        cur_.fileBytes += plan_.entryBytes(lf.files[k]);
    }

    void placeBlock(size_t li, uint64_t pos, const std::string& raw, size_t lo, size_t hi) {
        const bool stored = plan_.folders()[li].compression == Compression::None;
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
        const uint64_t limit = plan_.limit();
        size_t off = 0;
        while (true) {
            const size_t rest = data.size() - off;
            const uint64_t head = used() + 8 + plan_.dataReserve();
            if (!plan_.splitting() || rest < 2 || head + rest <= limit) {
                addPiece(data, off, rest, cbUncomp, stored, pos);
                return;
            }
            size_t part = head < limit ? limit - head : 0;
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
        cur_.dataBytes += 8 + plan_.dataReserve() + n;
    }

    // The current block did not fit: every file with data in it goes on in the next cabinet.
    void rollSpan(size_t li, size_t lo, size_t hi) {
        const size_t n = hi - lo;
        std::vector<Entry> carried(cur_.entries.end() - n, cur_.entries.end());
        for (auto it = cur_.entries.end() - n; it != cur_.entries.end(); ++it) {
            it->toNext = true;
        }
        const LogicalFolder& lf = plan_.folders()[li];
        uint64_t end = spanEnd_.value_or(0);
        for (size_t k = lo; k < hi; ++k) {
            end = std::max(end, plan_.fileEnd(lf, k));
        }
        spanEnd_ = end;
        const unsigned index = cur_.index;
        closeCabinet(true);
        cur_ = Cabinet{};
        cur_.index = index + 1;
        cur_.folders.push_back(PhysicalFolder{li, {}});
        cur_.folderBytes += 8 + plan_.folderReserve();
        for (Entry e : carried) {
            e.fromPrev = true;
            e.toNext = false;
            e.folder = 0;
            cur_.fileBytes += plan_.entryBytes(e.file);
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

    void closeCabinet(bool hasNext) { out_.push_back(writeCabinet(plan_, cur_, hasNext, open_)); }

    const SetPlan plan_;
    const CabinetLayout& layout_;
    OpenSink open_;
    Cabinet cur_;
    uint64_t chainBase_ = 0;           // folder offset where the current CFFOLDER chain began
    std::optional<uint64_t> spanEnd_;  // end of the files continued into the current cabinet
    std::string history_;              // last block of the current chain, for MSZIP
    std::string raw_;                  // the block being placed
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

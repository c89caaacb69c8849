// Writing a closed cabinet: the CFHEADER with the set's links, the CFFOLDER and CFFILE
// entries, then the CFDATA blocks. The header can only be made once the cabinet is closed,
// because it lists every file whose data the cabinet holds.
#include <limits>

#include "cab_internal.h"

namespace cabwriter {
namespace {

// These values take the place of the folder index in a file's entry when its data continues from
// or into a neighbouring cabinet.
constexpr uint16_t kFromPrev = 0xFFFD;
constexpr uint16_t kToNext = 0xFFFE;
constexpr uint16_t kPrevAndNext = 0xFFFF;

constexpr uint16_t kHasPrev = 0x0001;
constexpr uint16_t kHasNext = 0x0002;
constexpr uint16_t kHasReserve = 0x0004;

// Both counts go into 16-bit header fields; unchecked, 65,536 files would be written as 0.
void checkCounts(const Cabinet& c) {
    if (c.entries.size() > kMaxEntries) {
        throw CabWriterError("a cabinet would list more than 65535 files");
    }
    if (c.folders.size() > 65535) {
        throw CabWriterError("a cabinet would hold more than 65535 folders");
    }
}

// The flags tell a reader which optional header parts follow; appendFixedHeader uses the same
// previous and next bits to decide which links to write.
uint16_t headerFlags(const SetPlan& plan, const Cabinet& c, bool hasNext) {
    uint16_t flags = 0;
    if (c.index > 0) {
        flags |= kHasPrev;
    }
    if (hasNext) {
        flags |= kHasNext;
    }
    if (plan.layout().reserve) {
        flags |= kHasReserve;
    }
    return flags;
}

void appendName(std::string& h, const std::string& s) {
    h += s;
    h.push_back('\0');
}

// CFHEADER up to the first CFFOLDER; cbCabinet and coffFiles are left 0 to be set later.
void appendFixedHeader(std::string& h, const SetPlan& plan, const Cabinet& c, uint16_t flags) {
    const CabinetLayout& layout = plan.layout();
    // Field order fixes the offsets: after these 4 bytes and one 32-bit field, cbCabinet lies at
    // 8, and coffFiles at 16. writeCabinet fills them in at those offsets.
    h += "MSCF";
    appendU32(h, 0);
    appendU32(h, 0);  // cbCabinet
    appendU32(h, 0);
    appendU32(h, 0);  // coffFiles
    appendU32(h, 0);
    // Format version 1.3, minor byte first.
    appendU8(h, 3);
    appendU8(h, 1);
    appendU16(h, static_cast<uint16_t>(c.folders.size()));
    appendU16(h, static_cast<uint16_t>(c.entries.size()));
    appendU16(h, flags);
    appendU16(h, layout.setId);
    appendU16(h, static_cast<uint16_t>(layout.firstCabinetIndex + c.index));
    if (layout.reserve) {
        // All three reserve sizes come first, but only the header's reserve bytes follow here; the
        // folder and data ones are repeated with each folder entry and block.
        appendU16(h, static_cast<uint16_t>(layout.reserve->header.size()));
        appendU8(h, static_cast<uint8_t>(plan.folderReserve()));
        appendU8(h, static_cast<uint8_t>(plan.dataReserve()));
        h += layout.reserve->header;
    }
    if (flags & kHasPrev) {
        appendName(h, plan.headerName(c.index - 1));
        appendName(h, plan.diskLabel(c.index - 1));
    }
    if (flags & kHasNext) {
        appendName(h, plan.headerName(c.index + 1));
        appendName(h, plan.diskLabel(c.index + 1));
    }
}

// dataAt: where the first CFDATA block of the cabinet begins.
void appendFolderEntries(std::string& h, const SetPlan& plan, const Cabinet& c, uint64_t dataAt,
                         CabLayout& lay) {
    const CabinetLayout& layout = plan.layout();
    for (const PhysicalFolder& f : c.folders) {
        lay.folderEntries.push_back(static_cast<uint32_t>(h.size()));
        // A folder without blocks has no data to point to, so its offset is 0.
        appendU32(h, f.pieces.empty() ? 0 : static_cast<uint32_t>(dataAt));
        appendU16(h, static_cast<uint16_t>(f.pieces.size()));
        appendU16(h, static_cast<uint16_t>(plan.folders()[f.logical].compression));
        if (layout.reserve) {
            h += layout.reserve->folder;
        }
        for (const Piece& p : f.pieces) {
            // Steps over one block: 8 bytes of fixed fields, the reserve and the data. Two blocks
            // of 100 and 50 bytes without reserve move the next folder's start on by 108 + 58 =
            // 166.
            dataAt += 8 + plan.dataReserve() + p.cbData;
        }
    }
}

uint16_t folderIndexOf(const Entry& e) {
    // Tested first, since either single test below would also match a file that continues both
    // ways.
    if (e.fromPrev && e.toNext) {
        return kPrevAndNext;
    }
    if (e.fromPrev) {
        return kFromPrev;
    }
    if (e.toNext) {
        return kToNext;
    }
    return static_cast<uint16_t>(e.folder);
}

void appendFileEntries(std::string& h, const SetPlan& plan, const Cabinet& c, CabLayout& lay) {
    for (const Entry& e : c.entries) {
        const CabFile& f = plan.layout().files[e.file];
        const uint16_t iFolder = folderIndexOf(e);
        lay.fileEntries.push_back(static_cast<uint32_t>(h.size()));
        lay.fileFolders.push_back(iFolder);
        // The size of the whole file, even if this cabinet holds only a part of its data.
        appendU32(h, static_cast<uint32_t>(f.data.size()));
        appendU32(h, e.offset);
        appendU16(h, iFolder);
        appendU16(h, f.date);
        appendU16(h, f.time);
        appendU16(h, f.attribs);
        h += f.name;
        // entryBytes makes the same choice about the NUL, so counted and written sizes agree.
        if (f.terminateName) {
            h.push_back('\0');
        }
    }
}

// at: where the first block begins, after the header.
void writeDataBlocks(Sink& sink, const SetPlan& plan, const Cabinet& c, uint64_t at,
                     CabLayout& lay) {
    const CabinetLayout& layout = plan.layout();
    std::string raw;
    std::string blockHead;
    for (const PhysicalFolder& f : c.folders) {
        const LogicalFolder& lf = plan.folders()[f.logical];
        for (const Piece& p : f.pieces) {
            lay.dataBlocks.push_back(static_cast<uint32_t>(at));
            blockHead.clear();
            appendU32(blockHead, p.csum);
            appendU16(blockHead, p.cbData);
            appendU16(blockHead, p.cbUncomp);
            if (layout.reserve) {
                blockHead += layout.reserve->data;
            }
            sink.write(blockHead);
            if (lf.compression == Compression::None) {
                // For a stored folder cbData is also the count of raw bytes to fetch, and raw is
                // reused from block to block.
                plan.gather(lf, p.rawOffset, p.cbData, raw);
                sink.write(raw);
            } else {
                sink.write(p.bytes);
            }
            // blockHead holds the 8 fixed bytes and any reserve, so this step matches the one in
            // appendFolderEntries and the offsets recorded there stay true.
            at += blockHead.size() + p.cbData;
        }
    }
}

}  // namespace

// Builds the complete header in memory before opening the sink, so a count or size over the limit
// throws before any output is opened.
CabinetImage writeCabinet(const SetPlan& plan, const Cabinet& c, bool hasNext,
                          const OpenSink& open) {
    checkCounts(c);
    CabinetImage img;
    img.name = plan.diskName(c.index);
    CabLayout& lay = img.layout;

    std::string h;
    h.reserve(plan.fixedHeaderBytes(c.index, hasNext) + c.folderBytes + c.fileBytes);
    appendFixedHeader(h, plan, c, headerFlags(plan, c, hasNext));
    // Folder entries need the data's position before the entries themselves are written, so it
    // comes from the sizes added up during layout. folderBytes and fileBytes must equal what the
    // two append calls below add, or the folders would point to the wrong place.
    const uint64_t dataAt = h.size() + c.folderBytes + c.fileBytes;
    const uint64_t total = dataAt + c.dataBytes;
    // Checked ahead of the casts below, as the offsets and the cabinet size are 32-bit fields.
    if (total > std::numeric_limits<uint32_t>::max()) {
        throw CabWriterError("a cabinet would be 4 GiB or more");
    }
    appendFolderEntries(h, plan, c, dataAt, lay);
    lay.coffFiles = static_cast<uint32_t>(h.size());
    appendFileEntries(h, plan, c, lay);
    lay.size = static_cast<uint32_t>(total);
    // Fills in the two fields that appendFixedHeader left 0, now that both values are known.
    putU32(h, 8, lay.size);
    putU32(h, 16, lay.coffFiles);

    // open receives the image because it may replace the name set above.
    std::unique_ptr<Sink> sink = open(img);
    sink->write(h);
    writeDataBlocks(*sink, plan, c, h.size(), lay);
    sink->finish();
    return img;
}

}  // namespace cabwriter

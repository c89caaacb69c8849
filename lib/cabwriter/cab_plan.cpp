// Checking a layout, and the facts about it that laying out and writing a cabinet both need.
#include <algorithm>
#include <limits>

#include "cab_internal.h"

namespace cabwriter {

// Keeps a reference to the layout, not a copy: the layout must outlive the plan and stay
// unchanged, since the starts and sizes worked out here describe its files.
SetPlan::SetPlan(const CabinetLayout& layout) : layout_(layout) {
    sortFilesIntoFolders();
    readLimits();
    readReserve();
}

void SetPlan::sortFilesIntoFolders() {
    // Copied so that a layout without folders can be given one default folder, which makes index 0
    // valid.
    std::vector<CabFolder> folders = layout_.folders;
    if (folders.empty()) {
        folders.push_back(CabFolder{});
    }
    folders_.resize(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
        folders_[i].compression = folders[i].compression;
    }
    for (size_t i = 0; i < layout_.files.size(); ++i) {
        const CabFile& f = layout_.files[i];
        if (f.folder < 0 || static_cast<size_t>(f.folder) >= folders_.size()) {
            throw CabWriterError("file " + std::to_string(i) + " names no folder");
        }
        if (f.data.size() > std::numeric_limits<uint32_t>::max()) {
            throw CabWriterError("file " + std::to_string(i) + " is 4 GiB or more");
        }
        LogicalFolder& lf = folders_[f.folder];
        lf.files.push_back(i);
        // Files of 100, 0 and 50 bytes get starts 0, 100 and 100, and the folder's size becomes
        // 150. The starts never decrease, which gather's binary search needs.
        lf.starts.push_back(lf.size);
        lf.size += f.data.size();
    }
}

// Setting either limit turns splitting on; a split size alone still brings the 65,535-file limit
// per cabinet. Without splitting, everything must fit one cabinet, so the whole file count is
// checked here instead.
void SetPlan::readLimits() {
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
}

void SetPlan::readReserve() {
    if (!layout_.reserve) {
        return;
    }
    // The bounds follow the header's fields: 16 bits for the header reserve's size, 8 bits each
    // for the folder and data ones.
    if (layout_.reserve->header.size() > 65535 || layout_.reserve->folder.size() > 255 ||
        layout_.reserve->data.size() > 255) {
        throw CabWriterError("reserve too large");
    }
    resF_ = layout_.reserve->folder.size();
    resD_ = layout_.reserve->data.size();
}

std::string SetPlan::diskName(unsigned i) const {
    if (i < layout_.cabinetNames.size() && !layout_.cabinetNames[i].empty()) {
        return layout_.cabinetNames[i];
    }
    return "cab-" + std::to_string(i + 1) + ".cab";
}

// The name other cabinets use to link to this one may differ from its name on disk, and falls back
// to it when missing or empty.
std::string SetPlan::headerName(unsigned i) const {
    if (i < layout_.headerNames.size() && !layout_.headerNames[i].empty()) {
        return layout_.headerNames[i];
    }
    return diskName(i);
}

std::string SetPlan::diskLabel(unsigned i) const {
    if (layout_.emptyDiskLabels) {
        return {};
    }
    if (i < layout_.diskLabels.size() && !layout_.diskLabels[i].empty()) {
        return layout_.diskLabels[i];
    }
    return "DISK " + std::to_string(i + 1);
}

// Must count exactly what appendFixedHeader writes. The 2 is the NUL after the name and the one
// after the label: cabinet 1 with no reserve and no next, after "a.cab" labelled "DISK 1", takes
// 36 + 5 + 6 + 2 = 49 bytes.
uint64_t SetPlan::fixedHeaderBytes(unsigned i, bool hasNext) const {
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

uint64_t SetPlan::entryBytes(size_t file) const {
    const CabFile& f = layout_.files[file];
    return 16 + f.name.size() + (f.terminateName ? 1 : 0);
}

uint64_t SetPlan::fileEnd(const LogicalFolder& lf, size_t k) const {
    return lf.starts[k] + layout_.files[lf.files[k]].data.size();
}

// offset + n must not exceed the folder's size, because the loop ends only once n bytes are taken.
void SetPlan::gather(const LogicalFolder& lf, uint64_t offset, size_t n, std::string& out) const {
    out.clear();
    out.reserve(n);
    // Finds the last file starting at or before offset. With starts 0, 100 and 100, offset 100
    // gives index 2, past the empty file at index 1.
    size_t i = std::upper_bound(lf.starts.begin(), lf.starts.end(), offset) - lf.starts.begin() - 1;
    while (n > 0) {
        const std::string& d = layout_.files[lf.files[i]].data;
        uint64_t inFile = offset - lf.starts[i];
        // Empty files met on the way add nothing and are stepped over.
        if (inFile < d.size()) {
            size_t take = std::min<uint64_t>(n, d.size() - inFile);
            out.append(d, inFile, take);
            offset += take;
            n -= take;
        }
        ++i;
    }
}

}  // namespace cabwriter

/*
 * Grows one merged set of cabinets from either end. openFirst() opens the given cabinet and fixes
 * the folder where neighbours are looked up; appendNext() and prependPrevious() then open the
 * cabinet that the end one names, check that it fits, let libmspack join the two and have repair_
 * put right the per-cabinet file lists. parts_ stays in set order, and the merged folder list is
 * reached through its front cabinet. After a cabinet joins, noteFolders() renews folderData_,
 * which unreadable() and wholeMszipFolder() consult to judge entries and folders.
 */
#include "cabinet_set.h"

#include <algorithm>
#include <unordered_set>

#include "common/drive_map.h"
#include "listing.h"
#include "name_text.h"

namespace fs = std::filesystem;

namespace brimlet::tool {

namespace {

// A set's cabinet names come from a header: only the last component counts, so that a
// name cannot lead out of the given cabinet's folder.
std::string plainName(const char* headerName) {
    // "..\CABS\SET_02.CAB" becomes "SET_02.CAB". A null name, or one that ends in a separator,
    // comes out empty, which openPart() refuses.
    std::string name = headerName ? headerName : "";
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    if (name == "." || name == "..")
        name.clear();
    return name;
}

std::vector<mscabd_folder*> foldersOf(mscabd_cabinet* cab) {
    std::vector<mscabd_folder*> folders;
    for (mscabd_folder* f = cab->folders; f; f = f->next)
        folders.push_back(f);
    return folders;
}

mscabd_file* lastOf(mscabd_file* f) {
    while (f && f->next)
        f = f->next;
    return f;
}

}  // namespace

// The part must already be in parts_, because the living folders are walked from the front
// cabinet. facts_ is reset first: it points into folderData_, and its mayGoOn depends on which
// cabinets are at the ends of the set.
void CabinetSet::noteFolders(const CabinetPart& part, const std::vector<mscabd_folder*>& own) {
    facts_ = {};
    std::unordered_set<const mscabd_folder*> alive;
    for (mscabd_folder* f = firstFolder(); f; f = f->next)
        alive.insert(f);
    // libmspack's merge frees the later cabinet's first folder when it continues the earlier
    // cabinet's last one: what was noted for it goes.
    std::erase_if(folderData_, [&](const auto& entry) { return !alive.count(entry.first); });
    for (size_t i = 0; i < own.size() && i < part.rawFolders.size(); ++i) {
        // own was collected before the merge, so it may hold the address of a folder freed since.
        // It is only looked up here, never followed. Index i also pairs it with the header's
        // folder entry i, which works only for the list as it was before the merge.
        if (alive.count(own[i])) {
            folderData_.try_emplace(own[i],
                                    FolderData{&part, part.base + part.rawFolders[i].dataOffset,
                                               part.rawFolders[i].blocks});
        }
    }
}

std::optional<std::string> CabinetSet::unreadable(const mscabd_file& f) const {
    if (!f.folder)
        return "its entry names no folder";
    // The folder lookup is redone only when the folder changes, so a run of entries from one
    // folder costs one search.
    if (facts_.folder != f.folder) {
        auto it = folderData_.find(f.folder);
        facts_.folder = f.folder;
        facts_.data = it != folderData_.end() ? &it->second : nullptr;
        facts_.mayGoOn =
            (f.folder == firstFolder() && hasPrevious()) || (f.folder == lastFolder() && hasNext());
    }
    // At least the 8 bytes of a CFDATA header must fit: with a start of 100, a file of 107 bytes
    // is refused and one of 108 passes. A folder without blocks has no data to miss.
    if (const FolderData* d = facts_.data; d && d->blocks > 0 && d->start + 8 > d->part->fileSize) {
        return "its folder's data would start at byte " + groupedCount(d->start) +
               ", beyond the end of " + d->part->diskName + " (" + groupedCount(d->part->fileSize) +
               " bytes)";
    }
    // A block unpacks to at most 32768 bytes, so 2 blocks hold 65536, and an entry of 600 bytes at
    // 65000 ends at 65600 and is refused. Both sums are done in 64 bits because offset plus length
    // can exceed 32.
    const uint64_t most = uint64_t(f.folder->num_blocks) * 32768;
    // A spanning file whose parts disagree is taken at the larger size, which its folder may
    // not hold: it is listed (its warning names both cabinets), and extraction says why it
    // fails.
    if (!facts_.mayGoOn && uint64_t(f.offset) + f.length > most && !disagreements_.count(&f)) {
        return "its data (" + groupedCount(f.length) + " bytes at " + groupedCount(f.offset) +
               ") lies beyond the end of its folder, which holds at most " + groupedCount(most) +
               " bytes";
    }
    return std::nullopt;
}

std::optional<MszipFolder> CabinetSet::wholeMszipFolder(const mscabd_folder* folder) const {
    // The low four bits of comp_type give the method, and 1 is MSZIP; the higher bits carry
    // settings of other methods and are masked off.
    if (!folder || (folder->comp_type & 0x000F) != 0x0001)
        return std::nullopt;
    if ((folder == firstFolder() && hasPrevious()) || (folder == lastFolder() && hasNext()))
        return std::nullopt;  // it may go on in a cabinet before or after
    auto it = folderData_.find(folder);
    if (it == folderData_.end() || it->second.blocks != folder->num_blocks)
        return std::nullopt;  // merged with the next cabinet's first folder
    const FolderData& d = it->second;
    return MszipFolder{folder, d.part->native, d.start, d.blocks, d.part->dataReserve};
}

std::string CabinetSet::truncation() const {
    for (const auto& part : parts_) {
        // The cabinet's end is counted from base, so an embedded cabinet is measured against what
        // the file holds after its start. A headerSize of 0 means no size is known, and the part
        // is passed over.
        if (part->headerSize > 0 && part->base + part->headerSize > part->fileSize) {
            return part->diskName + " is cut short (" + groupedCount(part->fileSize - part->base) +
                   " of " + groupedCount(part->headerSize) + " bytes)";
        }
    }
    return {};
}

std::optional<std::string> CabinetSet::openFirst(const fs::path& native) {
    folder_ = native.parent_path();
    // A bare "set_01.cab" has an empty parent path; "." makes the later search for neighbours look
    // in the current folder.
    if (folder_.empty())
        folder_ = ".";
    std::unique_ptr<CabinetPart> part;
    if (auto error = openNative(native, native.filename().string(), part))
        return error;
    parts_.push_back(std::move(part));
    noteFolders(*parts_.back(), foldersOf(parts_.back()->cab));
    return std::nullopt;
}

std::optional<std::string> CabinetSet::openPart(const std::string& headerName,
                                                std::unique_ptr<CabinetPart>& out) {
    // The message for an unusable name quotes the header's own text, since the reduced name is
    // empty by then.
    std::string name = plainName(headerName.c_str());
    if (name.empty())
        return "\"" + headerName + "\": not a usable cabinet name";
    auto found = drives::findEntryIgnoringCase(folder_, name);
    if (!found)
        return name + ": missing part of the cabinet set (not found)";
    // openNative() refuses a file already in seen_, so cabinets that name each other in a circle
    // end in an error and not in an endless chain.
    return openNative(folder_ / *found, name, out);
}

bool CabinetSet::hasNext() const {
    // The flag and the name are both required, so callers can use nextname without a null check of
    // their own.
    return !parts_.empty() && (parts_.back()->cab->flags & MSCAB_HDR_NEXTCAB) &&
           parts_.back()->cab->nextname;
}

bool CabinetSet::hasPrevious() const {
    return !parts_.empty() && (parts_.front()->cab->flags & MSCAB_HDR_PREVCAB) &&
           parts_.front()->cab->prevname;
}

std::string CabinetSet::nextName() const {
    return hasNext() ? plainName(parts_.back()->cab->nextname) : std::string();
}

std::string CabinetSet::previousName() const {
    return hasPrevious() ? plainName(parts_.front()->cab->prevname) : std::string();
}

const RawHeader* CabinetSet::raw(CabinetPart& part) {
    if (!part.rawRead) {
        part.raw = readRawHeader(part.native, part.base, true);
        // Set whatever the outcome: a header that could not be read gives nullptr from then on and
        // is not read again.
        part.rawRead = true;
    }
    return part.raw ? &*part.raw : nullptr;
}

mscabd_folder* CabinetSet::firstFolder() const {
    return parts_.empty() ? nullptr : parts_.front()->cab->folders;
}

mscabd_folder* CabinetSet::lastFolder() const {
    if (parts_.empty())
        return nullptr;
    mscabd_folder* f = parts_.front()->cab->folders;
    while (f && f->next)
        f = f->next;
    return f;
}

std::optional<std::string> CabinetSet::checkNeighbours(const CabinetPart& left,
                                                       const CabinetPart& right,
                                                       const std::string& shownName) {
    // appendNext() passes the right cabinet's name and prependPrevious() the left one's; the other
    // name is handed on as the neighbour's.
    const bool shownIsLeft = shownName == left.diskName;
    return neighbourMismatch(*left.cab, *right.cab, shownName,
                             shownIsLeft ? right.diskName : left.diskName, shownIsLeft);
}

std::optional<std::string> CabinetSet::appendNext() {
    if (!hasNext())
        return std::nullopt;
    // A failure is final for the set: later calls return the same message without opening
    // anything. Returning nothing can also mean that there was no next cabinet, so callers that
    // need the difference ask hasNext() first.
    if (nextFailure_)
        return nextFailure_;
    std::unique_ptr<CabinetPart> right;
    if (auto error = openPart(parts_.back()->cab->nextname, right)) {
        nextFailure_ = error;
        return error;
    }
    if (auto error = checkNeighbours(*parts_.back(), *right, right->diskName)) {
        nextFailure_ = error;
        return error;
    }

    mscabd_folder* leftFolder = lastFolder();
    if (!listTail_)
        listTail_ = lastOf(parts_.front()->cab->files);
    mscabd_file* leftTail = listTail_;
    std::vector<mscabd_file*> leftSpan;
    // All loaded parts are searched, since a folder can run through several cabinets and its files
    // may have started in an earlier one than the last.
    for (const auto& part : parts_) {
        for (mscabd_file* k : part->files) {
            if (k->folder == leftFolder)
                leftSpan.push_back(k);
        }
    }
    reconcileSpans(*parts_.back(), leftSpan, *right);
    // The snapshot and the folder list must be taken before append(), which joins the lists and
    // may free the right cabinet's first folder.
    repair_.snapshot(right->files, right->cab->folders);
    const std::vector<mscabd_folder*> rightFolders = foldersOf(right->cab);

    int err = cabd_->append(cabd_.get(), parts_.back()->cab, right->cab);
    // On failure right still owns its cabinet, which is closed on return; ownership is given up
    // only once the merge has succeeded.
    if (err != MSPACK_ERR_OK) {
        nextFailure_ = right->diskName + ": does not continue " + parts_.back()->diskName + " (" +
                       mspackErrorText(err) + ")";
        return nextFailure_;
    }

    right->own.release();  // closed with the set from now on
    // The right cabinet's entries that libmspack kept follow the old end of the list.
    right->files = repair_.afterAppend(right->files, leftTail, leftFolder, leftSpan);
    parts_.push_back(std::move(right));
    noteFolders(*parts_.back(), rightFolders);
    return std::nullopt;
}

std::optional<std::string> CabinetSet::prependPrevious(
    std::unordered_map<mscabd_file*, mscabd_file*>& remap) {
    if (!hasPrevious())
        return std::nullopt;
    std::unique_ptr<CabinetPart> left;
    // Unlike appendNext(), a failure here is not remembered, so another call tries the previous
    // cabinet again.
    if (auto error = openPart(parts_.front()->cab->prevname, left))
        return error;
    if (auto error = checkNeighbours(*left, *parts_.front(), left->diskName))
        return error;

    CabinetPart& right = *parts_.front();
    mscabd_folder* rightFolder = right.cab->folders;
    mscabd_folder* leftFolder = left->cab->folders;
    while (leftFolder->next)
        leftFolder = leftFolder->next;
    mscabd_file* leftTail = left->files.back();
    std::vector<mscabd_file*> leftSpan;
    // The left cabinet was opened on its own just now, so its own entries are the only ones that
    // can be in its last folder.
    for (mscabd_file* k : left->files) {
        if (k->folder == leftFolder)
            leftSpan.push_back(k);
    }
    reconcileSpans(*left, leftSpan, right);
    repair_.snapshot(right.files, rightFolder);
    const std::vector<mscabd_folder*> leftFolders = foldersOf(left->cab);

    int err = cabd_->prepend(cabd_.get(), right.cab, left->cab);
    if (err != MSPACK_ERR_OK) {
        return left->diskName + ": is not the cabinet before " + right.diskName + " (" +
               mspackErrorText(err) + ")";
    }

    left->own.release();  // closed with the set from now on
    right.files =
        repair_.afterPrepend(right.files, leftTail, rightFolder, leftFolder, left->files, remap);
    parts_.push_front(std::move(left));
    // Keeps givenIndex() on the cabinet the user named: after two prepends it is parts_[2].
    ++prepended_;
    noteFolders(*parts_.front(), leftFolders);
    return std::nullopt;
}

}  // namespace brimlet::tool

// Where libmspack's merge of two cabinets loses or mixes up entries: entries of a continued
// folder that it drops are rebuilt, and the records of a spanning file whose parts disagree
// are made to agree.
#include <algorithm>
#include <cstring>

#include "cabinet_set.h"
#include "listing.h"
#include "name_text.h"

namespace brimlet::tool {

std::vector<CabinetSet::Snapshot> CabinetSet::snapshotFolder(const std::vector<mscabd_file*>& files,
                                                             mscabd_folder* folder) const {
    std::vector<Snapshot> out;
    for (mscabd_file* f : files) {
        if (f->folder != folder)
            continue;
        out.push_back(Snapshot{f, *f, f->filename ? f->filename : ""});
    }
    return out;
}

// The entry of `folder` that a dropped entry continued, matched as libmspack matches them.
// Only entries libmspack kept are looked at: the dropped ones are freed.
mscabd_file* CabinetSet::findContinued(const std::vector<mscabd_file*>& files,
                                       mscabd_folder* folder, const Snapshot& s) const {
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        mscabd_file* f = *it;
        if (f->folder == folder && f->offset == s.copy.offset && f->length == s.copy.length &&
            s.name == (f->filename ? f->filename : "")) {
            return f;
        }
    }
    return nullptr;
}

mscabd_file* CabinetSet::synthesize(const Snapshot& s, mscabd_folder* folder) {
    auto syn = std::make_unique<Synthetic>();
    syn->name = s.name;
    syn->file = s.copy;
    syn->file.next = nullptr;
    syn->file.folder = folder;
    syn->file.filename = syn->name.data();
    synthetic_.push_back(std::move(syn));
    return &synthetic_.back()->file;
}

// The records of a spanning file in the cabinets it passes through give one size in a sound
// set. Where they do not, libmspack would refuse the merge or keep both records (the file
// listed twice, extracted short). The larger size is taken for both, so that the file is
// extracted whole where the data holds it, and fails where it does not; never cut short.
void CabinetSet::reconcileSpans(CabinetPart& left, const std::vector<mscabd_file*>& leftFiles,
                                CabinetPart& right) {
    const RawHeader* leftRaw = raw(left);
    const RawHeader* rightRaw = raw(right);
    if (!leftRaw || !rightRaw || right.files.empty())
        return;
    mscabd_folder* rightFirst = right.cab->folders;
    for (mscabd_file* r : right.files) {
        if (r->folder != rightFirst)
            continue;
        const char* name = r->filename ? r->filename : "";
        const RawEntry* rr = rightRaw->findSame(r->offset, r->length, name);
        if (!rr || !rr->fromPrevious())
            continue;
        for (mscabd_file* l : leftFiles) {
            if (l->offset != r->offset || std::strcmp(l->filename ? l->filename : "", name) != 0)
                continue;
            bool spans = false;
            for (const RawEntry& e : leftRaw->entries)
                spans = spans ||
                        (e.readable() && e.toNext() && e.offset == l->offset && e.name == name);
            if (!spans || l->length == r->length)
                break;
            const uint32_t size = std::max(l->length, r->length);
            const std::string shown = displayName(name, l->attribs & MSCAB_ATTRIB_UTF_NAME);
            warnings_.push_back(
                shown + ": the cabinets disagree about its size: " + groupedCount(l->length) +
                " bytes in " + left.diskName + ", " + groupedCount(r->length) + " in " +
                right.diskName + "; taken as " + groupedCount(size));
            disagreements_[l] =
                " (" + left.diskName + " and " + right.diskName + " disagree about its size)";
            l->length = size;
            r->length = size;
            break;
        }
    }
}

void CabinetSet::compareWithPrevious() {
    if (!hasPrevious())
        return;
    const RawHeader* head = raw(front());
    if (!head || !head->continuesFromPrevious())
        return;
    // What opening the earlier cabinet finds wrong with it is not this listing's business.
    const size_t warned = warnings_.size();
    std::unique_ptr<CabinetPart> left;
    const auto error = openPart(front().cab->prevname, left);
    warnings_.resize(warned);
    if (error)
        return;
    if (!checkNeighbours(*left, front(), left->diskName)) {
        mscabd_folder* last = left->cab->folders;
        while (last->next)
            last = last->next;
        std::vector<mscabd_file*> span;
        for (mscabd_file* f : left->files) {
            if (f->folder == last)
                span.push_back(f);
        }
        reconcileSpans(*left, span, front());
        for (mscabd_file* f : span)
            disagreements_.erase(f);
    }
    seen_.pop_back();
}

}  // namespace brimlet::tool

// The records of a file that spans two cabinets, made to agree when the set is merged, and
// compared with the earlier cabinet for a listing that starts in a continued one.
#include "cabinet_set.h"
#include "listing.h"
#include "name_text.h"

namespace brimlet::tool {

// The records of a spanning file in the cabinets it passes through give one size in a sound
// set. Where they do not, both take the larger size (settleSpanSizes), with a warning that
// names both cabinets.
void CabinetSet::reconcileSpans(CabinetPart& left, const std::vector<mscabd_file*>& leftFiles,
                                CabinetPart& right) {
    const RawHeader* leftRaw = raw(left);
    const RawHeader* rightRaw = raw(right);
    if (!leftRaw || !rightRaw || right.files.empty())
        return;
    for (const SpanDispute& d :
         settleSpanSizes(*leftRaw, *rightRaw, leftFiles, right.files, right.cab->folders)) {
        const std::string shown = displayName(d.left->filename ? d.left->filename : "",
                                              d.left->attribs & MSCAB_ATTRIB_UTF_NAME);
        warnings_.push_back(
            shown + ": the cabinets disagree about its size: " + groupedCount(d.leftLength) +
            " bytes in " + left.diskName + ", " + groupedCount(d.rightLength) + " in " +
            right.diskName + "; taken as " + groupedCount(d.size));
        disagreements_[d.left] =
            " (" + left.diskName + " and " + right.diskName + " disagree about its size)";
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

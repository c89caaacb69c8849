/*
 * Keeps the selections of the active file list and the cabinet list in step, whichever of the two
 * changes. A cabinet click rewrites the file rows' selection, and a file click derives the
 * cabinets again from the rows' cabinet indices; both handlers hold SelectionUpdating while they
 * write, so neither can set off the other. The bulk commands change both lists themselves under
 * the guard flags and refresh the count once afterwards. A mode switch changes which file list is
 * active and moves the rows into it.
 */
#include "extraction/file_selection.h"

#include <QScopedValueRollback>

#include "catalogue/catalogue_model.h"
#include "extraction/list_operations.h"
#include "extraction/selection_window.h"
#include "helpers/messages.h"
#include "platform/screen_pointer.h"

using brimlet::platform::SetScreenPointer;

namespace brimlet::extraction {

namespace {

// Painting is held off while a bulk change runs, so the list is drawn once, afterwards.
class PaintingSuspended {
public:
    explicit PaintingSuspended(SelectionList& list) : list_(list) { list_.setPainting(false); }
    // Turns painting on outright rather than back to an earlier state, so two of these must not be
    // nested on one list.
    ~PaintingSuspended() { list_.setPainting(true); }
    PaintingSuspended(const PaintingSuspended&) = delete;
    PaintingSuspended& operator=(const PaintingSuspended&) = delete;

private:
    SelectionList& list_;
};

// Selects in `cabinets` (all deselected) the cabinet of every selected row of `files`. Each
// cabinet is settled once: the walk over the rows stops as soon as every cabinet is marked or
// every selected row has been seen, so a click in a million rows that are nearly all selected
// costs a few rows, not a list of a million indices.
void markCabinetsOfSelection(const catalogue::CatalogueRows& files,
                             catalogue::CatalogueRows& cabinets) {
    // `marked` starts at 0 and counts only cabinets set here; one already selected on entry would
    // go uncounted, and the early stop on `cabinetCount` would not be reached.
    const int cabinetCount = cabinets.size();
    const int selected = files.selectedCount();
    int marked = 0;
    int seen = 0;
    // With 2 cabinets and five selected rows of cabinets 0, 0, 1, 1, 1, the third row brings
    // `marked` to 2 and the last two rows are not visited.
    for (int row = 0, n = files.size(); row < n && seen < selected && marked < cabinetCount;
         ++row) {
        if (!files.isSelected(row))
            continue;
        // Counted before the index is checked: a selected row that names no cabinet marks nothing
        // but still brings the walk nearer its end.
        ++seen;
        const int cabinet = files.value(row);
        if (cabinet >= 0 && cabinet < cabinetCount && !cabinets.isSelected(cabinet)) {
            cabinets.setSelected(cabinet, true);
            ++marked;
        }
    }
}

}  // namespace

FileSelection::FileSelection(SelectionWindow& window, QObject* parent)
    : QObject(parent), w_(window) {}

SelectionList& FileSelection::ActiveFileList() const {
    return w_.fileList(selectMode_ == 2 ? 2 : 1);
}

SelectionList& FileSelection::CabinetList() const {
    return w_.cabinetList();
}

void FileSelection::UpdateSelectionCount() {
    w_.showSelectedCount(GetSelCount(ActiveFileList()));
}

void FileSelection::SetSelectMode(int mode) {
    if (mode != 1 && mode != 2)
        return;
    if (mode == selectMode_) {
        w_.checkMode(selectMode_);  // a click on the checked item keeps it
        return;
    }
    SetScreenPointer(platform::kPointerHourglass);
    // Taken before `selectMode_` changes, because ActiveFileList picks the list from it; the same
    // call two lines down gives the other list.
    SelectionList& oldList = ActiveFileList();
    selectMode_ = mode;
    SelectionList& newList = ActiveFileList();
    const bool hadFocus = oldList.listHasFocus();

    // The rows (names, cabinet indices, order and selection) are handed over whole, not
    // copied: the hidden list is refilled on the next switch anyway. Lists that show one
    // model hold the same rows already.
    if (&newList.catalogue() != &oldList.catalogue()) {
        // Click handling set off by the handover, for instance by moving the caret, returns at
        // once and leaves the cabinet selection as it was.
        const QScopedValueRollback updating(SelectionUpdating, true);
        const bool hadRows = !oldList.rows().empty();
        // Top and caret rows are read while the old list still has its rows, and set only after
        // both bulk changes have ended.
        const int top = oldList.topRow();
        const int caret = oldList.caretRow();
        newList.catalogue().beginBulkChange();
        oldList.catalogue().beginBulkChange();
        newList.rows() = std::move(oldList.rows());
        // Leaves the old list empty for certain, whatever state the move left its rows in.
        oldList.rows().clear();
        oldList.catalogue().endBulkChange();
        newList.catalogue().endBulkChange();
        if (hadRows) {
            newList.setTopRow(top);
            newList.setCaretRow(caret);
        }
    }
    newList.setListEnabled(oldList.listEnabled());
    w_.checkMode(mode);
    w_.showFileList(mode);
    if (hadFocus)
        newList.takeFocus();
    SetScreenPointer(platform::kPointerNormal);
}

void FileSelection::CabinetListClicked() {
    if (SelectionUpdating)
        return;
    const QScopedValueRollback updating(SelectionUpdating, true);
    SetScreenPointer(platform::kPointerHourglass);
    SelectionList& files = ActiveFileList();
    {
        PaintingSuspended suspended(files);
        const int top = files.topRow();
        SelectionList& cabs = CabinetList();
        // Only the caret's cabinet counts: its files become the whole file selection, and rows of
        // other cabinets are deselected even if those cabinets are selected. If the caret row is
        // not selected, or there is none, no file stays selected.
        const int c = cabs.caretRow();
        const bool s = c >= 0 && cabs.rows().isSelected(c);
        auto& rows = files.rows();
        for (int row = 0, n = rows.size(); row < n; ++row) {
            rows.setSelected(row, s && rows.value(row) == c);
        }
        files.setTopRow(top);
        UpdateSelectionCount();
        files.repaintSelection();
    }
    SetScreenPointer(platform::kPointerNormal);
}

void FileSelection::FileListClicked(int mode) {
    if (SelectionUpdating)
        return;
    SelectionList& list = w_.fileList(mode);
    {
        const QScopedValueRollback updating(SelectionUpdating, true);
        SelectionList& cabs = CabinetList();
        // Cleared first, as markCabinetsOfSelection only adds cabinets; one whose last selected
        // file was just deselected drops out this way.
        SelectRange(cabs, 0, 0, -1);
        markCabinetsOfSelection(list.rows(), cabs.rows());
        cabs.repaintSelection();
    }
    if (!SkipCountUpdate) {
        UpdateSelectionCount();
        w_.makeExtractDefault();
    }
}

void FileSelection::FileListDoubleClicked(int mode) {
    SelectionList& list = w_.fileList(mode);
    // The row is selected before the question is asked, so a "no" still leaves it selected.
    list.setRowSelected(list.caretRow(), true);
    if (helpers::Confirm(w_.selectionParent(), helpers::texts::StartExtractionNow()))
        w_.pressExtract();
}

void FileSelection::selectWholeList(bool on) {
    SelectionList& files = ActiveFileList();
    if (!files.listEnabled())
        return;
    SetScreenPointer(platform::kPointerHourglass);
    {
        const QScopedValueRollback skipCount(SkipCountUpdate, true);
        SelectRange(files, on ? -1 : 0, 0, -1);
    }
    UpdateSelectionCount();
    {
        const QScopedValueRollback updating(SelectionUpdating, true);
        // Each cabinet is set directly, without looking at the file rows, so Select All also
        // selects a cabinet that no row refers to.
        SelectRange(CabinetList(), on ? -1 : 0, 0, -1);
    }
    SetScreenPointer(platform::kPointerNormal);
}

void FileSelection::ReverseSelection() {
    SelectionList& files = ActiveFileList();
    if (!files.listEnabled())
        return;
    SetScreenPointer(platform::kPointerHourglass);
    SelectionList& cabs = CabinetList();
    {
        PaintingSuspended suspended(files);
        const int filesTop = files.topRow();
        const int cabsTop = cabs.topRow();
        {
            const QScopedValueRollback skipCount(SkipCountUpdate, true);
            const QScopedValueRollback updating(SelectionUpdating, true);
            // The cabinets are not reversed but rebuilt from the new file selection. If cabinet 0
            // holds rows 0 and 1 and only row 0 was selected, row 1 is selected afterwards and
            // cabinet 0 is selected again.
            SelectRange(cabs, 0, 0, -1);
            auto& rows = files.rows();
            auto& cabRows = cabs.rows();
            for (int row = 0, n = rows.size(); row < n; ++row) {
                const bool now = !rows.isSelected(row);
                rows.setSelected(row, now);
                const int cabinet = rows.value(row);
                if (now && cabinet >= 0 && cabinet < cabRows.size())
                    cabRows.setSelected(cabinet, true);
            }
        }
        files.setTopRow(filesTop);
        cabs.setTopRow(cabsTop);
        UpdateSelectionCount();
        files.repaintSelection();
        cabs.repaintSelection();
    }
    SetScreenPointer(platform::kPointerNormal);
}

}  // namespace brimlet::extraction

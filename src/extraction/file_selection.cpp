#include "extraction/file_selection.h"

#include <vector>

#include "helpers/process_values.h"
#include "extraction/list_operations.h"
#include "platform/message_seam.h"
#include "platform/screen_pointer.h"
#include "ui/main_window.h"

using brimlet::platform::SetScreenPointer;
using brimlet::ui::CatalogueListView;

namespace brimlet::extraction {

namespace {

// Painting is held off while a bulk change runs, so the list is drawn once, afterwards.
class PaintingSuspended {
public:
    explicit PaintingSuspended(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~PaintingSuspended() { w_->setUpdatesEnabled(true); }

private:
    QWidget* w_;
};

}  // namespace

FileSelection::FileSelection(ui::MainWindow& window) : QObject(&window), w_(window) {
    connect(w_.cabinetList, &CatalogueListView::clicked, this, &FileSelection::cabinetListClicked);
    for (CatalogueListView* list : {w_.fileList1, w_.fileList2}) {
        connect(list, &CatalogueListView::clicked, this, [this, list] { fileListClicked(*list); });
        connect(list, &CatalogueListView::rowDoubleClicked, this,
                [this, list] { fileListDoubleClicked(*list); });
        connect(list, &CatalogueListView::rightButtonPressed, this,
                [this](const QPoint& at) { w_.selectionMenu->popup(at); });
    }
    auto* menu = w_.selectionMenu;
    connect(menu->selectAll, &QAction::triggered, this, &FileSelection::SelectAll);
    connect(menu->deselectAll, &QAction::triggered, this, &FileSelection::DeselectAll);
    connect(menu->reverseSelection, &QAction::triggered, this, &FileSelection::ReverseSelection);
    connect(menu->simpleSelection, &QAction::triggered, this, [this] { SetSelectMode(1); });
    connect(menu->extendedSelection, &QAction::triggered, this, [this] { SetSelectMode(2); });
}

CatalogueListView& FileSelection::ActiveFileList() const {
    return selectMode_ == 2 ? *w_.fileList2 : *w_.fileList1;
}

void FileSelection::UpdateSelectionCount() {
    const int n = GetSelCount(ActiveFileList());
    w_.extractButton->setEnabled(n != 0);
    w_.extractionConsoleCheck->setEnabled(n != 0);
    w_.lb_selected->setText(QString::number(n) + (n <= 1 ? " File selected" : " Files selected"));
    w_.lb_selected->adjustSize();
}

void FileSelection::SetSelectMode(int mode) {
    if (mode != 1 && mode != 2)
        return;
    if (mode == selectMode_) {
        w_.selectionMenu->checkMode(selectMode_);  // a click on the checked item keeps it
        return;
    }
    SetScreenPointer(platform::kPointerHourglass);
    CatalogueListView& oldList = ActiveFileList();
    selectMode_ = mode;
    CatalogueListView& newList = ActiveFileList();
    const bool hadFocus = oldList.hasFocus();

    newList.catalogue().beginBulkChange();
    newList.rows().clear();
    newList.catalogue().endBulkChange();
    if (!oldList.rows().empty()) {
        SelectionUpdating = true;
        newList.catalogue().beginBulkChange();
        newList.rows() = oldList.rows();  // names, cabinet indices, order and selection
        newList.catalogue().endBulkChange();
        newList.setTopRow(oldList.topRow());
        newList.setCaretRow(oldList.caretRow());
        SelectionUpdating = false;
    }
    newList.setEnabled(oldList.isEnabled());
    w_.selectionMenu->checkMode(mode);
    newList.show();
    newList.raise();
    oldList.hide();
    w_.li_files->setBuddy(&newList);
    if (hadFocus)
        newList.setFocus();
    SetScreenPointer(platform::kPointerNormal);
}

void FileSelection::cabinetListClicked() {
    if (SelectionUpdating)
        return;
    SelectionUpdating = true;
    SetScreenPointer(platform::kPointerHourglass);
    CatalogueListView& files = ActiveFileList();
    {
        PaintingSuspended suspended(&files);
        const int top = files.topRow();
        CatalogueListView& cabs = *w_.cabinetList;
        const int c = cabs.caretRow();
        const bool s = c >= 0 && cabs.isRowSelected(c);
        auto& rows = files.rows();
        for (int row = 0, n = rows.size(); row < n; ++row) {
            rows.setSelected(row, s && rows.value(row) == c);
        }
        files.setTopRow(top);
        UpdateSelectionCount();
        files.repaintSelection();
    }
    SetScreenPointer(platform::kPointerNormal);
    SelectionUpdating = false;
}

void FileSelection::fileListClicked(CatalogueListView& list) {
    if (SelectionUpdating)
        return;
    SelectionUpdating = true;
    CatalogueListView& cabs = *w_.cabinetList;
    SelectRange(cabs, 0, 0, -1);
    std::vector<int> selected;
    const int n = GetSelItems(list, selected);
    for (int i = 0; i < n; ++i) {
        const int cabinet = list.rows().value(selected[size_t(i)]);
        if (cabinet >= 0 && cabinet < cabs.rows().size())
            cabs.rows().setSelected(cabinet, true);
    }
    cabs.repaintSelection();
    SelectionUpdating = false;
    if (!SkipCountUpdate) {
        UpdateSelectionCount();
        w_.setDefaultButton(w_.extractButton);
    }
}

void FileSelection::fileListDoubleClicked(CatalogueListView& list) {
    list.setRowSelected(list.caretRow(), true);
    const auto answer = platform::ShowMessage(
        &w_, {helpers::MessageTitle(), "Start Extraction Now?", platform::MessageIcon::Question,
              platform::MessageButtons::OkCancel});
    if (answer == platform::MessageAnswer::Ok)
        w_.extractButton->click();
}

void FileSelection::selectWholeList(bool on) {
    CatalogueListView& files = ActiveFileList();
    if (!files.isEnabled())
        return;
    SetScreenPointer(platform::kPointerHourglass);
    SkipCountUpdate = true;
    SelectRange(files, on ? -1 : 0, 0, -1);
    SkipCountUpdate = false;
    UpdateSelectionCount();
    SelectionUpdating = true;
    SelectRange(*w_.cabinetList, on ? -1 : 0, 0, -1);
    SelectionUpdating = false;
    SetScreenPointer(platform::kPointerNormal);
}

void FileSelection::ReverseSelection() {
    CatalogueListView& files = ActiveFileList();
    if (!files.isEnabled())
        return;
    SetScreenPointer(platform::kPointerHourglass);
    CatalogueListView& cabs = *w_.cabinetList;
    {
        PaintingSuspended suspended(&files);
        const int filesTop = files.topRow();
        const int cabsTop = cabs.topRow();
        SkipCountUpdate = true;
        SelectionUpdating = true;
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
        SelectionUpdating = false;
        SkipCountUpdate = false;
        files.setTopRow(filesTop);
        cabs.setTopRow(cabsTop);
        UpdateSelectionCount();
        files.repaintSelection();
        cabs.repaintSelection();
    }
    SetScreenPointer(platform::kPointerNormal);
}

}  // namespace brimlet::extraction

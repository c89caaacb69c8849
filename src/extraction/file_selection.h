#pragma once

// The user's choice of what to extract: the two file lists and their selection modes, the
// coupling between the cabinet list and the file list, the selection caption with the
// Extract button, the double click that starts an extraction, and the pop-up menu commands.

#include <QObject>

namespace brimlet::ui {
class CatalogueListView;
class MainWindow;
}  // namespace brimlet::ui

namespace brimlet::extraction {

class FileSelection : public QObject {
    Q_OBJECT
public:
    explicit FileSelection(ui::MainWindow& window);

    // 1: simple selection (file list 1), 2: extended selection (file list 2).
    int SelectMode() const { return selectMode_; }
    // Makes list number `mode` the active file list, carrying over its rows, cabinet indices,
    // selection, top and caret rows, enabled state and the focus. Other values are ignored.
    void SetSelectMode(int mode);
    ui::CatalogueListView& ActiveFileList() const;

    void UpdateSelectionCount();

    // The menu commands.
    void SelectAll() { selectWholeList(true); }
    void DeselectAll() { selectWholeList(false); }
    void ReverseSelection();

    // The guard flags: while SelectionUpdating is set the lists' click handling returns at
    // once; while SkipCountUpdate is set the file lists' click handling leaves the caption
    // and the default button alone.
    bool SelectionUpdating = false;
    bool SkipCountUpdate = false;

private:
    void cabinetListClicked();
    void fileListClicked(ui::CatalogueListView& list);
    void fileListDoubleClicked(ui::CatalogueListView& list);
    void selectWholeList(bool on);

    ui::MainWindow& w_;
    int selectMode_ = 1;
};

}  // namespace brimlet::extraction

#pragma once

// The user's choice of what to extract: the two file lists and their selection modes, the
// coupling between the cabinet list and the file list, the selection caption with the
// Extract button, the double click that starts an extraction, and the pop-up menu commands.
// The lists' clicks are passed in by whoever wires the window (the handlers below).

#include <QObject>

namespace brimlet::extraction {

class SelectionList;
class SelectionWindow;

class FileSelection : public QObject {
    Q_OBJECT
public:
    explicit FileSelection(SelectionWindow& window, QObject* parent = nullptr);

    // 1: simple selection (file list 1), 2: extended selection (file list 2).
    int SelectMode() const { return selectMode_; }
    // Makes list number `mode` the active file list, carrying over its rows, cabinet indices,
    // selection, top and caret rows, enabled state and the focus. Other values are ignored.
    void SetSelectMode(int mode);
    SelectionList& ActiveFileList() const;
    SelectionList& CabinetList() const;

    void UpdateSelectionCount();

    // The menu commands.
    void SelectAll() { selectWholeList(true); }
    void DeselectAll() { selectWholeList(false); }
    void ReverseSelection();

    // The lists' click handling: a change of the cabinet list's selection, of file list
    // `mode`'s selection, a double click on file list `mode`.
    void CabinetListClicked();
    void FileListClicked(int mode);
    void FileListDoubleClicked(int mode);

    // The guard flags: while SelectionUpdating is set the lists' click handling returns at
    // once; while SkipCountUpdate is set the file lists' click handling leaves the caption
    // and the default button alone. They are set only through QScopedValueRollback, so that
    // no return or exception leaves one set.
    bool SelectionUpdating = false;
    bool SkipCountUpdate = false;

private:
    void selectWholeList(bool on);

    SelectionWindow& w_;
    int selectMode_ = 1;
};

}  // namespace brimlet::extraction

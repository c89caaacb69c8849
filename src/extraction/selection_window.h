#pragma once

// The main window's lists and controls as the file selection sees them. The user
// interface implements these; the selection never touches a widget itself.

class QWidget;

namespace brimlet::catalogue {
class CatalogueModel;
class CatalogueRows;
}  // namespace brimlet::catalogue

namespace brimlet::extraction {

// One catalogue list: its rows (with their selection flags) and the view's state.
class SelectionList {
public:
    virtual ~SelectionList() = default;

    virtual catalogue::CatalogueModel& catalogue() = 0;
    virtual const catalogue::CatalogueModel& catalogue() const = 0;
    catalogue::CatalogueRows& rows();
    const catalogue::CatalogueRows& rows() const;

    // Changes one row's selection and runs the list's click handling, as a click does.
    virtual void setRowSelected(int row, bool on) = 0;
    // Selects or deselects rows first..last, or the whole list when last is -1, without
    // running the click handling.
    virtual void selectRange(bool on, int first, int last) = 0;

    // The first visible row and the caret row (-1 when the list is empty).
    virtual int topRow() const = 0;
    virtual void setTopRow(int row) = 0;
    virtual int caretRow() const = 0;
    virtual void setCaretRow(int row) = 0;

    // Repaints the rows after their selection flags changed from code.
    virtual void repaintSelection() = 0;
    // Painting held off during a bulk change (false), and back on.
    virtual void setPainting(bool on) = 0;

    virtual bool listEnabled() const = 0;
    virtual void setListEnabled(bool on) = 0;
    virtual bool listHasFocus() const = 0;
    virtual void takeFocus() = 0;
};

class SelectionWindow {
public:
    virtual ~SelectionWindow() = default;

    virtual SelectionList& cabinetList() = 0;
    // File list 1 (simple selection) or 2 (extended selection).
    virtual SelectionList& fileList(int mode) = 0;
    // Shows file list `mode` over the other one, which is hidden.
    virtual void showFileList(int mode) = 0;

    // The parent of the selection's message boxes.
    virtual QWidget* selectionParent() = 0;
    // The selection caption, with the Extract button and its console box usable when n > 0.
    virtual void showSelectedCount(int n) = 0;
    // Extract File(s) becomes the button that Enter presses.
    virtual void makeExtractDefault() = 0;
    // Presses Extract File(s), as a click does.
    virtual void pressExtract() = 0;
    // The check mark in the pop-up menu on the item of the selection mode.
    virtual void checkMode(int mode) = 0;
};

}  // namespace brimlet::extraction

#pragma once

// A list view over a CatalogueModel that keeps its selection in the rows' own flags (not in
// a QItemSelectionModel, which cannot keep up with scattered selections at a million rows)
// and paints from them. Every row has the same height, so where a row lies is arithmetic:
// nothing is laid out or kept per row (QListView keeps two positions a row and walks all
// rows when it lays them out and on many scrolls). It lays out and scrolls as a QListView in
// list mode with uniform item sizes and scrolling per item: one column, rows as wide as the
// viewport, the scroll bar's value the top row, and the same caret moves.
//
// Simple selection: a click or Space toggles a row; the arrows move the caret only.
// Extended selection: a click selects just that row, Shift extends a range from the anchor,
// Ctrl toggles one row; the arrows, Home, End, Page Up and Page Down move the caret and
// select the row they land on (also when the caret was there already), Shift extends.
// Every change the user makes, and every change through setRowSelected(), is announced with
// clicked(), as a list box runs its click handling; selectRange() announces nothing.

#include <QAbstractItemView>
#include <QLabel>
#include <QPointer>

#include "catalogue/catalogue_model.h"

namespace brimlet::ui {

class CatalogueListView : public QAbstractItemView {
    Q_OBJECT
public:
    enum class Selection { Simple, Extended };

    CatalogueListView(Selection selection, QWidget* parent = nullptr);

    Selection selectionKind() const { return selection_; }
    brimlet::catalogue::CatalogueModel& catalogue() { return model_; }
    const brimlet::catalogue::CatalogueModel& catalogue() const { return model_; }
    brimlet::catalogue::CatalogueRows& rows() { return model_.rows(); }
    const brimlet::catalogue::CatalogueRows& rows() const { return model_.rows(); }

    // Changes one row's selection from code and runs the click handling.
    void setRowSelected(int row, bool on);
    // What a click with these modifiers on the row does (the selection kind decides), the
    // click handling included; nothing when the list is disabled or hidden, as for a click.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool isRowSelected(int row) const { return rows().isSelected(row); }
    // Selects or deselects rows first..last, or the whole list when last is -1, without
    // running the click handling.
    void selectRange(bool on, int first, int last);

    // The first visible row and the caret row (-1 when the list is empty).
    int topRow() const;
    void setTopRow(int row);
    int caretRow() const;
    void setCaretRow(int row);

    // Repaints the rows after their selection flags changed from code.
    void repaintSelection() { viewport()->update(); }

    // The label whose text names the list for assistive technology (the list's caption).
    void setNameLabel(QLabel* label) { nameLabel_ = label; }
    QLabel* nameLabel() const { return nameLabel_; }

    // The view's geometry (catalogue_list_layout.cpp).
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

signals:
    // The selection was changed by the user or through setRowSelected().
    void clicked();
    void rowDoubleClicked(int row);
    void rightButtonPressed(const QPoint& globalPos);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    // The selection is the rows' flags: the item view's own selection is never used.
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pressRow(int row, Qt::KeyboardModifiers modifiers);
    void selectOnly(int first, int last);
    // The height of every row (0 while the list is empty), from the delegate's size of a row.
    int rowHeight() const;
    // How many rows a page holds: the rows wholly in the viewport, or all when all fit.
    int pageRows() const;

    Selection selection_;
    brimlet::catalogue::CatalogueModel model_;
    int anchor_ = 0;
    QPointer<QLabel> nameLabel_;
    mutable int rowHeight_ = 0;  // 0: to be asked again
};

}  // namespace brimlet::ui

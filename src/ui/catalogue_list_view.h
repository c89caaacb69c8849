#pragma once

// A list view over a CatalogueModel that keeps its selection in the rows' own flags (not in
// a QItemSelectionModel, which cannot keep up with scattered selections at a million rows)
// and paints from them. Uniform row heights keep layout and painting cheap.
//
// Simple selection: a click or Space toggles a row; the arrows move the caret only.
// Extended selection: a click selects just that row, Shift extends a range from the anchor,
// Ctrl toggles one row; the arrows, Home, End, Page Up and Page Down move the caret and
// select the row they land on (also when the caret was there already), Shift extends.
// Every change the user makes, and every change through setRowSelected(), is announced with
// clicked(), as a list box runs its click handling; selectRange() announces nothing.

#include <QLabel>
#include <QListView>
#include <QPointer>

#include "catalogue/catalogue_model.h"

namespace brimlet::ui {

class CatalogueListView : public QListView {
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

signals:
    // The selection was changed by the user or through setRowSelected().
    void clicked();
    void rowDoubleClicked(int row);
    void rightButtonPressed(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pressRow(int row, Qt::KeyboardModifiers modifiers);
    void selectOnly(int first, int last);

    Selection selection_;
    brimlet::catalogue::CatalogueModel model_;
    int anchor_ = 0;
    QPointer<QLabel> nameLabel_;
};

}  // namespace brimlet::ui

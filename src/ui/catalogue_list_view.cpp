/*
 * Turns mouse, keyboard and programmatic input into changes of three things: the rows' selection
 * flags, the caret (the view's current index) and the anchor, the fixed end of a Shift range.
 * Mouse clicks and clickRow() meet in pressRow(); keys ask moveCursor() for a target row and then
 * apply it themselves. On both routes the flags and the caret are settled before clicked() is
 * emitted, so its receivers see the finished state. The delegate reads the flags back while
 * painting, which is why each change of them is followed by repaintSelection().
 */
#include "ui/catalogue_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace brimlet::ui {

namespace {

// Paints a row as selected when its flag says so.
class SelectionFlagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The option is const, so the state is changed in a copy. The flag decides both ways: it
        // also clears a selected state that came in with the option.
        QStyleOptionViewItem opt(option);
        if (index.data(brimlet::catalogue::CatalogueModel::SelectedRole).toBool()) {
            opt.state |= QStyle::State_Selected;
        } else {
            opt.state &= ~QStyle::State_Selected;
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

}  // namespace

CatalogueListView::CatalogueListView(Selection selection, QWidget* parent)
    : QAbstractItemView(parent), selection_(selection), model_(this) {
    // This also creates the selection model that setCaretRow() needs, though only its current
    // index is used.
    setModel(&model_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not own its delegate; the parent given here is what deletes it.
    setItemDelegate(new SelectionFlagDelegate(this));
    connect(&model_, &brimlet::catalogue::CatalogueModel::selectionChanged, this,
            &CatalogueListView::repaintSelection);
}

// Emits clicked() even when the flag already had this value.
void CatalogueListView::setRowSelected(int row, bool on) {
    if (row < 0 || row >= rows().size())
        return;
    rows().setSelected(row, on);
    repaintSelection();
    emit clicked();
}

void CatalogueListView::clickRow(int row, Qt::KeyboardModifiers modifiers) {
    if (row < 0 || row >= rows().size() || !isEnabled() || !isVisible())
        return;
    pressRow(row, modifiers);
}

// Rows outside the range keep their flags, unlike in selectOnly(). With ten rows, -5..20 becomes
// 0..9; a range that is empty after clamping changes nothing.
void CatalogueListView::selectRange(bool on, int first, int last) {
    auto& r = rows();
    if (last == -1) {
        r.setAllSelected(on);
    } else {
        first = std::max(first, 0);
        last = std::min(last, r.size() - 1);
        for (int i = first; i <= last; ++i)
            r.setSelected(i, on);
    }
    repaintSelection();
}

int CatalogueListView::topRow() const {
    if (rows().empty())
        return -1;
    // Scrolling goes by whole rows, so a point just inside the corner lies in the top row.
    QModelIndex index = indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : 0;
}

// The scroll bar's range limits the result: with 100 rows and ten to a page, asking for row 95
// leaves row 90 on top.
void CatalogueListView::setTopRow(int row) {
    if (row < 0 || row >= rows().size())
        return;
    scrollTo(model_.index(row), QAbstractItemView::PositionAtTop);
}

// Without a current index the caret counts as row 0, so Space has a row to act on.
int CatalogueListView::caretRow() const {
    QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : (rows().empty() ? -1 : 0);
}

void CatalogueListView::setCaretRow(int row) {
    if (row < 0 || row >= rows().size())
        return;
    // Moving the caret of a list without a selection model scrolls as needed only.
    selectionModel()->setCurrentIndex(model_.index(row), QItemSelectionModel::NoUpdate);
}

// Takes the ends in either order: anchor 7 and row 3 select 3..7. Repainting and announcing are
// left to the caller.
void CatalogueListView::selectOnly(int first, int last) {
    auto& r = rows();
    r.setAllSelected(false);
    if (first > last)
        std::swap(first, last);
    for (int i = std::max(first, 0); i <= last && i < r.size(); ++i)
        r.setSelected(i, true);
}

void CatalogueListView::pressRow(int row, Qt::KeyboardModifiers modifiers) {
    auto& r = rows();
    // Only Shift and Ctrl are compared, so other modifiers do not matter, and Ctrl with Shift is
    // not a toggle.
    const bool toggles =
        selection_ == Selection::Simple ||
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) == Qt::ControlModifier;
    if (toggles) {  // a simple-selection click, or Ctrl alone
        r.setSelected(row, !r.isSelected(row));
        anchor_ = row;
    } else if (modifiers & Qt::ShiftModifier) {
        // Ctrl+Shift adds the range to what is selected, while Shift alone replaces it. Neither
        // moves the anchor, so the next Shift click measures from the same row.
        if (modifiers & Qt::ControlModifier) {
            for (int i = std::min(anchor_, row); i <= std::max(anchor_, row); ++i) {
                r.setSelected(i, true);
            }
        } else {
            selectOnly(anchor_, row);
        }
    } else {
        selectOnly(row, row);
        anchor_ = row;
    }
    setCaretRow(row);
    repaintSelection();
    emit clicked();
}

void CatalogueListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right click leaves selection, caret and anchor as they are.
        emit rightButtonPressed(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Focus is taken before the hit test, so a click below the last row gives it too.
    setFocus(Qt::MouseFocusReason);
    QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        pressRow(index.row(), event->modifiers());
}

void CatalogueListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The second click of a double click acts as a click, as in a list box; then the
    // double click itself is announced.
    QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // In simple selection the two presses of a double click toggle the row twice, which restores
    // its flag.
    pressRow(index.row(), event->modifiers());
    emit rowDoubleClicked(index.row());
}

void CatalogueListView::mouseMoveEvent(QMouseEvent* event) {
    // No drag selection; the move still reaches whoever watches the view's viewport.
    event->ignore();
}

void CatalogueListView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void CatalogueListView::keyPressEvent(QKeyEvent* event) {
    if (rows().empty()) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Shift has no effect here: in extended selection Shift+Space selects just the caret row and
    // moves the anchor to it.
    if (event->key() == Qt::Key_Space) {
        int row = caretRow();
        if (selection_ == Selection::Simple || (mods & Qt::ControlModifier)) {
            rows().setSelected(row, !rows().isSelected(row));
        } else {
            selectOnly(row, row);
        }
        anchor_ = row;
        repaintSelection();
        emit clicked();
        return;
    }
    CursorAction action;
    switch (event->key()) {
        case Qt::Key_Up:
            action = MoveUp;
            break;
        case Qt::Key_Down:
            action = MoveDown;
            break;
        case Qt::Key_Left:  // in a single column: the caret row, highlighted as by the others
            action = MoveLeft;
            break;
        case Qt::Key_Right:
            action = MoveRight;
            break;
        case Qt::Key_Home:
            action = MoveHome;
            break;
        case Qt::Key_End:
            action = MoveEnd;
            break;
        case Qt::Key_PageUp:
            action = MovePageUp;
            break;
        case Qt::Key_PageDown:
            action = MovePageDown;
            break;
        default:
            QAbstractItemView::keyPressEvent(event);
            return;
    }
    // moveCursor() only computes the row. While there is no current index it answers row 0 for
    // each of these keys, so a first Down lands on row 0, not row 1.
    QModelIndex target = moveCursor(action, mods);
    if (!target.isValid())
        return;
    const int row = target.row();
    setCaretRow(row);
    // In simple selection, or with Ctrl held, only the caret moves: no flag changes, clicked()
    // stays silent and the anchor remains for a later Shift range.
    if (selection_ == Selection::Extended && !(mods & Qt::ControlModifier)) {
        if (mods & Qt::ShiftModifier) {
            selectOnly(anchor_, row);
        } else {
            selectOnly(row, row);
            anchor_ = row;
        }
        repaintSelection();
        emit clicked();
    }
}

}  // namespace brimlet::ui

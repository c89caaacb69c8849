// Where the rows of a CatalogueListView lie, how it scrolls and how it paints: one column of
// rows of one height, row r at r * height less the top row's offset. What Qt's list view in
// list mode works out from the positions it keeps per row is worked out here from the row
// number, so no step costs more than the rows in sight.

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#if QT_CONFIG(accessibility)
#include <QAccessible>
#endif

#include <algorithm>
#include <limits>

#include "ui/catalogue_list_view.h"

namespace brimlet::ui {

int CatalogueListView::rowHeight() const {
    if (rowHeight_ == 0 && !rows().empty()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // Every row has the font and the decoration of the others: one row's height is
        // every row's.
        rowHeight_ = std::max(itemDelegate()->sizeHint(option, model_.index(0)).height(), 0);
    }
    return rowHeight_;
}

int CatalogueListView::pageRows() const {
    const int height = rowHeight();
    const int count = rows().size();
    const int viewportHeight = viewport()->height();
    if (height == 0 || qint64(count) * height <= viewportHeight)
        return count;
    return viewportHeight / height;
}

int CatalogueListView::verticalOffset() const {
    const qint64 offset = qint64(verticalScrollBar()->value()) * rowHeight();
    return int(std::min<qint64>(offset, std::numeric_limits<int>::max()));
}

QRect CatalogueListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != &model_ || index.row() >= rows().size())
        return {};
    const int height = rowHeight();
    const qint64 top = qint64(index.row() - verticalScrollBar()->value()) * height;
    // Where a list is too long for pixel coordinates, rows far out of sight stay at the
    // edge of what an int holds.
    constexpr qint64 kFar = std::numeric_limits<int>::max() / 2;
    return {0, int(std::clamp(top, -kFar, kFar)), viewport()->width(), height};
}

QModelIndex CatalogueListView::indexAt(const QPoint& point) const {
    // The row at that height, also outside the viewport, as visualRect() places it.
    const int height = rowHeight();
    if (height == 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int y = point.y();
    const qint64 row =
        verticalScrollBar()->value() + (y >= 0 ? y / height : -((height - 1 - y) / height));
    return row >= 0 && row < rows().size() ? model_.index(int(row)) : QModelIndex();
}

void CatalogueListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != &model_ || rowHeight() == 0)
        return;
    executeDelayedItemsLayout();  // the scroll bar's range for the rows there are now
    const QRect rect = visualRect(index);
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible) {
        if (area.contains(rect)) {
            viewport()->update(rect);
            return;
        }
        hint = rect.top() < area.top() ? PositionAtTop : PositionAtBottom;
    }
    const int row = index.row();
    // The rows that fit in the viewport with `row` the last of them.
    const int fitting = std::min(row + 1, std::max(1, area.height() / rowHeight()));
    int top = row;
    if (hint == PositionAtBottom)
        top = row - fitting + 1;
    else if (hint == PositionAtCenter)
        top = row - fitting / 2;
    verticalScrollBar()->setValue(top);  // the scroll bar keeps it in its range
}

QModelIndex CatalogueListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows().size();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model_.index(0);
    const int row = current.row();
    // A page move goes to the far row of the page that starts or ends at the caret row.
    const int page = rowHeight() >= viewport()->height() ? 1 : std::max(1, pageRows() - 1);
    int target = row;
    switch (action) {
        case MoveUp:
        case MovePrevious:
            target = row - 1;
            break;
        case MoveDown:
        case MoveNext:
            target = row + 1;
            break;
        case MovePageUp:
            target = row - page;
            break;
        case MovePageDown:
            target = row + page;
            break;
        case MoveHome:
            target = 0;
            break;
        case MoveEnd:
            target = count - 1;
            break;
        case MoveLeft:  // one column: nothing to the side
        case MoveRight:
            break;
    }
    return model_.index(std::clamp(target, 0, count - 1));
}

void CatalogueListView::updateGeometries() {
    const int page = pageRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(page);
    bar->setRange(0, std::max(rows().size() - page, 0));
    QAbstractItemView::updateGeometries();
}

void CatalogueListView::scrollContentsBy(int dx, int dy) {
    // The scroll bar counts rows; the viewport moves by their height.
    viewport()->scroll(dx, int(std::clamp<qint64>(qint64(dy) * rowHeight(), -(1 << 24), 1 << 24)));
}

void CatalogueListView::reset() {
    rowHeight_ = 0;
    QAbstractItemView::reset();
    updateGeometries();  // cheap: the rows' count and height are all it needs
}

void CatalogueListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        rowHeight_ = 0;
        scheduleDelayedItemsLayout();
    }
    QAbstractItemView::changeEvent(event);
}

void CatalogueListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
#if QT_CONFIG(accessibility)
    // Assistive technology follows the caret, as with Qt's own list view.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
}

void CatalogueListView::paintEvent(QPaintEvent* event) {
    const int height = rowHeight();
    if (height == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const int top = verticalScrollBar()->value();
    const QRect area = event->rect();
    const int first = top + std::max(area.top(), 0) / height;
    const int last = std::min(top + std::max(area.bottom(), 0) / height, rows().size() - 1);
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_.index(row);
        option.rect = QRect(0, (row - top) * height, viewport()->width(), height);
        option.state = state;
        if (enabled)
            option.palette.setCurrentColorGroup(QPalette::Normal);
        if (focus && current.row() == row)
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, option, index);
    }
}

}  // namespace brimlet::ui

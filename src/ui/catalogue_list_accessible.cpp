/*
 * Presents a catalogue list as an accessible list whose items are small objects made of a view
 * pointer and a row number. child() creates an item on first request, registers it with Qt's cache
 * and keeps its id in rows_; hit testing, focus and cell lookups all go through it. Model signals
 * that can shift row numbers discard the items through forgetRows. Selection is read from the
 * view's rows and changed through clickRow, and announceSelection reports changes to clients.
 */
#include "ui/catalogue_list_accessible.h"

#include <QLabel>

#include "ui/catalogue_list_view.h"

namespace brimlet::ui {

namespace {

// One row of a catalogue list. It holds the list and a row number; the list drops its rows'
// interfaces whenever its rows are replaced, so the number stays the row's.
class CatalogueRowAccessible : public QAccessibleInterface,
                               public QAccessibleTableCellInterface,
                               public QAccessibleActionInterface {
public:
    CatalogueRowAccessible(CatalogueListView* view, int row) : view_(view), row_(row) {}

    // The pointer becomes null when the view is destroyed, and the row count may have shrunk, so
    // the methods that read row data test this first.
    bool isValid() const override { return view_ && row_ < view_->rows().size(); }
    // A row has no QObject behind it, which is why the list's indexOfChild identifies rows through
    // the table cell interface instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return QString();
        return view_->rows().name(row_).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return QRect();
        // visualRect() answers in viewport coordinates, so the viewport, not the list with its
        // frame, does the mapping to the screen.
        const QRect inViewport = view_->visualRect(view_->catalogue().index(row_));
        return QRect(view_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = view_->isRowSelected(row_);
        s.focused = view_->hasFocus() && view_->caretRow() == row_;
        s.disabled = !view_->isEnabled();
        const QRect inViewport = view_->visualRect(view_->catalogue().index(row_));
        // A hidden list makes its rows invisible; in a visible list, a row scrolled out of the
        // viewport is only offscreen.
        if (!view_->isVisible()) {
            s.invisible = true;
        } else if (!view_->viewport()->rect().intersects(inViewport)) {
            s.offscreen = true;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: each base class sits at its own
        // address within the object.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && view_->isRowSelected(row_); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override {
        return {pressAction(), toggleAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == pressAction()) {
            view_->clickRow(row_);
        } else if (name == toggleAction()) {
            view_->clickRow(row_, toggleModifiers());
        } else if (name == setFocusAction() && view_->isEnabled() && view_->isVisible()) {
            // The caret moves before the focus does, so that focusChild() already answers with
            // this row when the list gains the focus.
            view_->setCaretRow(row_);
            view_->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // What turns a click into a toggle of just this row.
    Qt::KeyboardModifiers toggleModifiers() const {
        return view_->selectionKind() == CatalogueListView::Selection::Extended
                   ? Qt::ControlModifier
                   : Qt::NoModifier;
    }

private:
    QPointer<CatalogueListView> view_;
    int row_;
};

}  // namespace

// Reads pairs from the left: in "R&&&D" the first two signs give one '&', the third is dropped as
// an access key mark, and the result is "R&D". A single '&' at the end is dropped as well.
QString StripAccessKey(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

CatalogueListAccessible::CatalogueListAccessible(CatalogueListView* list)
    : QAccessibleWidget(list, QAccessible::List) {
    auto& model = list->catalogue();
    auto forget = [this] { forgetRows(); };
    // Each of these signals can leave a row number pointing at a different row, so the items are
    // dropped rather than renumbered. The list as context ends the connections with the list, but
    // the lambdas capture this interface, so the connections are also kept for the destructor to
    // cut.
    connections_ << QObject::connect(&model, &QAbstractItemModel::modelReset, list, forget)
                 << QObject::connect(&model, &QAbstractItemModel::rowsInserted, list, forget)
                 << QObject::connect(&model, &QAbstractItemModel::rowsRemoved, list, forget)
                 << QObject::connect(&model, &QAbstractItemModel::layoutChanged, list, forget)
                 << QObject::connect(list, &CatalogueListView::clicked, list,
                                     [this] { announceSelection(); })
                 << QObject::connect(&model, &catalogue::CatalogueModel::selectionChanged, list,
                                     [this] { announceSelection(); });
}

CatalogueListAccessible::~CatalogueListAccessible() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
    // The row interfaces belong to Qt's cache and would outlive this object if they were not
    // deleted here.
    forgetRows();
}

CatalogueListView* CatalogueListAccessible::view() const {
    return static_cast<CatalogueListView*>(widget());
}

QAccessible::State CatalogueListAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Several rows can be selected in either selection kind; only the extended kind adds the
    // second flag.
    s.multiSelectable = true;
    s.extSelectable = view()->selectionKind() == CatalogueListView::Selection::Extended;
    return s;
}

QString CatalogueListAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        // An accessible name set on the list wins over the caption label; with neither, the name
        // is empty.
        if (!view()->accessibleName().isEmpty())
            return view()->accessibleName();
        // The caption as it reads now: the count labels change with the catalogue.
        if (const QLabel* label = view()->nameLabel())
            return StripAccessKey(label->text());
        return QString();
    }
    return QAccessibleWidget::text(t);
}

int CatalogueListAccessible::childCount() const {
    return view()->rows().size();
}

QAccessibleInterface* CatalogueListAccessible::child(int index) const {
    // Also catches a negative caret row passed on by focusChild().
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto known = rows_.constFind(index);
    if (known != rows_.constEnd())
        return QAccessible::accessibleInterface(known.value());
    auto* row = new CatalogueRowAccessible(view(), index);  // owned by Qt's cache
    // Registering yields the id under which later calls find the same interface, so a client sees
    // one object per row until forgetRows runs.
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int CatalogueListAccessible::indexOfChild(const QAccessibleInterface* iface) const {
    if (!iface || iface->role() != QAccessible::ListItem)
        return -1;
    // tableCellInterface() is not const, hence the cast. Comparing the table with this list
    // rejects items of another list, whose row numbers would look just as valid here.
    auto* cell = const_cast<QAccessibleInterface*>(iface)->tableCellInterface();
    if (!cell || cell->table() != this)
        return -1;
    return cell->rowIndex();
}

QAccessibleInterface* CatalogueListAccessible::childAt(int x, int y) const {
    // The position comes in screen coordinates, while indexAt() expects viewport coordinates. A
    // point below the last row gives an invalid index and so no child.
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* CatalogueListAccessible::focusChild() const {
    if (!view()->hasFocus())
        return nullptr;
    return child(view()->caretRow());
}

void* CatalogueListAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* CatalogueListAccessible::cellAt(int row, int column) const {
    return column == 0 ? child(row) : nullptr;
}

int CatalogueListAccessible::selectedCellCount() const {
    // With a single column, each selected row is exactly one selected cell.
    return selectedRowCount();
}

QList<QAccessibleInterface*> CatalogueListAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows())
        cells << child(row);
    return cells;
}

int CatalogueListAccessible::selectedRowCount() const {
    return view()->rows().selectedCount();
}

int CatalogueListAccessible::rowCount() const {
    return view()->rows().size();
}

QList<int> CatalogueListAccessible::selectedRows() const {
    QList<int> selected;
    const auto& rows = view()->rows();
    selected.reserve(rows.selectedCount());
    // Stops as soon as the known number of selected rows is found: with only rows 3 and 7
    // selected, nothing after row 7 is examined, and with none selected no row is. The result is
    // in ascending order.
    for (int row = 0; row < rows.size() && selected.size() < rows.selectedCount(); ++row) {
        if (rows.isSelected(row))
            selected << row;
    }
    return selected;
}

bool CatalogueListAccessible::isRowSelected(int row) const {
    return row >= 0 && row < rowCount() && view()->isRowSelected(row);
}

// Selecting or deselecting one row is what a click does where it toggles just that row.
bool CatalogueListAccessible::selectRow(int row) {
    // A disabled or hidden list refuses the change, as the user could not click it either.
    if (row < 0 || row >= rowCount() || !view()->isEnabled() || !view()->isVisible())
        return false;
    // A row already selected is left alone, because the toggling click would deselect it. The
    // answer is read back from the view afterwards, so it reports the outcome and not just that a
    // click was made.
    if (!view()->isRowSelected(row)) {
        const bool extended = view()->selectionKind() == CatalogueListView::Selection::Extended;
        view()->clickRow(row, extended ? Qt::ControlModifier : Qt::NoModifier);
    }
    return view()->isRowSelected(row);
}

bool CatalogueListAccessible::unselectRow(int row) {
    if (row < 0 || row >= rowCount() || !view()->isEnabled() || !view()->isVisible())
        return false;
    // The reverse of selectRow: only a selected row is clicked, and a row that was not selected
    // counts as success.
    if (view()->isRowSelected(row)) {
        const bool extended = view()->selectionKind() == CatalogueListView::Selection::Extended;
        view()->clickRow(row, extended ? Qt::ControlModifier : Qt::NoModifier);
    }
    return !view()->isRowSelected(row);
}

void CatalogueListAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // Harmless after a model signal has already done the same, since the hash is then empty.
    forgetRows();
}

void CatalogueListAccessible::forgetRows() const {
    // The hash is emptied before anything is deleted, so a call to child() during the deletions
    // cannot find an id that is going away, nor alter the hash being walked.
    const QHash<int, QAccessible::Id> rows = std::exchange(rows_, {});
    for (QAccessible::Id id : rows)
        QAccessible::deleteAccessibleInterface(id);
}

void CatalogueListAccessible::announceSelection() const {
    // Spares the work of building events when no assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent within(view(), QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&within);
    const int caret = view()->caretRow();
    if (caret >= 0) {
        QAccessible::State changed;
        // In a state change event the bits name what changed, not the new value, so this is right
        // for deselecting too; the client reads the current state from the row.
        changed.selected = true;
        QAccessibleStateChangeEvent event(view(), changed);
        // The event is raised on the list with the caret row as child index, which Qt resolves
        // through child().
        event.setChild(caret);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace brimlet::ui

#pragma once

// What assistive technology (AT-SPI through Qt) sees of a catalogue list: a list named by
// its caption label, one list item per row that reports whether the row is selected, and row
// actions that select as a click does. The selection lives in the rows' own flags, not in a
// selection model, so Qt's own item-view interface can neither see nor change it.
//
//   list    role List, multi-selectable; the table interface (one column) answers which
//           rows are selected and selects and deselects rows
//   row     role ListItem, named by its text; states selectable, selected, focused; actions
//           Press (a click), Toggle (a click in simple selection, Ctrl+click in extended
//           selection) and SetFocus (the caret on the row, the focus on the list)
//
// Every change of a row goes through the list's own click handling, so the coupling between
// the file list and the cabinet list and the selection caption follow as after a click.
// Row interfaces are made when asked for and dropped when the rows are replaced.

#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>

namespace brimlet::ui {

class CatalogueListView;

class CatalogueListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CatalogueListAccessible(CatalogueListView* view);
    ~CatalogueListAccessible() override;

    CatalogueListView* view() const;

    // QAccessibleInterface
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: one column, a row per catalogue row.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    void forgetRows() const;
    void announceSelection() const;

    mutable QHash<int, QAccessible::Id> rows_;
    QList<QMetaObject::Connection> connections_;
};

// The label text as assistive technology reads it: "&&" as "&", other '&' left out.
QString StripAccessKey(const QString& caption);

}  // namespace brimlet::ui

#include "ui/catalogue_list_view.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace brimlet::ui {

namespace {

// Paints a row as selected when its flag says so; the view's own selection model is unused.
class SelectionFlagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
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
    : QListView(parent), selection_(selection), model_(this) {
    setModel(&model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new SelectionFlagDelegate(this));
    connect(&model_, &brimlet::catalogue::CatalogueModel::selectionChanged, this,
            &CatalogueListView::repaintSelection);
}

}  // namespace brimlet::ui

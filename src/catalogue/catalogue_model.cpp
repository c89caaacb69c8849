/*
 * Serves a CatalogueRows to a list view, fetching text, selection flag or value from the rows at
 * each request. The rows send no signals themselves, so code that changes them through rows() must
 * announce it through the model.
 */
#include "catalogue/catalogue_model.h"

namespace brimlet::catalogue {

CatalogueModel::CatalogueModel(QObject* parent) : QAbstractListModel(parent) {}

void CatalogueModel::selectionFlagsChanged() {
    emit selectionChanged();
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    // A flat list: no row has children.
    return parent.isValid() ? 0 : rows_.size();
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return rows_.text(index.row());  // decoded only for the rows shown
        case SelectedRole:
            return rows_.isSelected(index.row());
        case ValueRole:
            return rows_.value(index.row());
        default:
            return QVariant();
    }
}

}  // namespace brimlet::catalogue

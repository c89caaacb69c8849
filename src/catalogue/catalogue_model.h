#pragma once

// A list model over CatalogueRows. The selection lives in the rows (SelectedRole), not in a
// QItemSelectionModel, which cannot keep up with scattered selections at a million rows.

#include <QAbstractListModel>

#include "catalogue/catalogue_rows.h"

namespace brimlet::catalogue {

class CatalogueModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { SelectedRole = Qt::UserRole + 1, ValueRole };

    explicit CatalogueModel(QObject* parent = nullptr);

    CatalogueRows& rows() { return rows_; }
    const CatalogueRows& rows() const { return rows_; }

    // Bulk changes: the view is told once, not per row.
    void beginBulkChange() { beginResetModel(); }
    void endBulkChange() { endResetModel(); }
    // After selection flags changed from code: one signal for all rows.
    void selectionFlagsChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void selectionChanged();

private:
    CatalogueRows rows_;
};

}  // namespace brimlet::catalogue

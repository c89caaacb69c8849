#pragma once

// What a catalogue list shows, for comparing in tests: the row texts and the item values.

#include <QList>
#include <QStringList>

#include "ui/catalogue_list_view.h"

namespace testsupport {

inline QStringList RowNames(const brimlet::ui::CatalogueListView& list) {
    QStringList out;
    for (int i = 0; i < list.rows().size(); ++i)
        out << list.rows().name(i).toString();
    return out;
}

inline QList<int> RowValues(const brimlet::ui::CatalogueListView& list) {
    QList<int> out;
    for (int i = 0; i < list.rows().size(); ++i)
        out << list.rows().value(i);
    return out;
}

}  // namespace testsupport

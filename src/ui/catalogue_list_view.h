#pragma once

// A list view over a CatalogueModel that paints each row's own selection flag. Uniform row
// heights keep layout and painting cheap at a million rows.

#include <QListView>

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

    // Repaints the rows after their selection flags changed from code.
    void repaintSelection() { viewport()->update(); }

private:
    Selection selection_;
    brimlet::catalogue::CatalogueModel model_;
};

}  // namespace brimlet::ui

/*
 * Tells caret keys from others and selects the caret row when a key has left it unselected.
 * FileChooser runs the view's own key handling first and then calls these two in turn.
 */
#include "ui/list_keys.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace brimlet::ui {

bool IsCaretMoveKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            return false;
    }
}

void HighlightCaretRow(QAbstractItemView& view) {
    QItemSelectionModel* selection = view.selectionModel();
    const QModelIndex caret = view.currentIndex();
    // An empty view has no valid caret. A caret row that is already selected returns early, which
    // keeps any wider selection around it.
    if (!selection || !caret.isValid() || selection->isSelected(caret))
        return;
    selection->setCurrentIndex(caret, QItemSelectionModel::ClearAndSelect);
}

}  // namespace brimlet::ui

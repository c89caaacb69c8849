/*
 * Builds the menu's actions and keeps the two mode items exclusive by hand: they share no action
 * group, so checkMode sets both marks on each call.
 */
#include "ui/selection_menu.h"

namespace brimlet::ui {

SelectionMenu::SelectionMenu(QWidget* parent) : QMenu(parent) {
    selectAll = addAction("Select &All");
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    deselectAll = addAction("&Deselect all");
    deselectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    reverseSelection = addAction("&Reverse Selection");
    reverseSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    addSeparator();
    simpleSelection = addAction("&Simple Selection");
    simpleSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    extendedSelection = addAction("E&xtended Selection");
    extendedSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    for (QAction* a : actions())
        a->setShortcutVisibleInContextMenu(true);
    simpleSelection->setCheckable(true);
    extendedSelection->setCheckable(true);
    checkMode(1);
}

// Qt toggles a checkable action when it is clicked, so a click on the active mode would clear its
// mark until this is called again. Mode 2 gives false and true; a value other than 1 or 2 clears
// both.
void SelectionMenu::checkMode(int mode) {
    simpleSelection->setChecked(mode == 1);
    extendedSelection->setChecked(mode == 2);
}

}  // namespace brimlet::ui

#pragma once

// The pop-up menu of the file lists: select all, deselect all, reverse, and the two
// selection modes, of which the active one carries the check mark.

#include <QAction>
#include <QMenu>

namespace brimlet::ui {

class SelectionMenu : public QMenu {
    Q_OBJECT
public:
    explicit SelectionMenu(QWidget* parent = nullptr);

    QAction* selectAll;
    QAction* deselectAll;
    QAction* reverseSelection;
    QAction* simpleSelection;    // mode 1
    QAction* extendedSelection;  // mode 2

    // Puts the check mark on the item of the given mode (1 or 2) only.
    void checkMode(int mode);
};

}  // namespace brimlet::ui

#pragma once

// A push button of the main window. Enter (or the keypad's Enter) pressed while it has the
// focus presses it, as on Windows, whichever button is the window's default: the default
// button takes Enter only from a control that does not use Enter itself. Qt gives Enter to
// a focused button only in a dialog, so outside one the window's default button took it.

#include <QPushButton>

namespace brimlet::ui {

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    CommandButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace brimlet::ui

/*
 * Turns Enter without Shift, Ctrl, Alt or Meta into click(), ignoring the modifier that marks
 * keypad keys; the rest goes to QPushButton.
 */
#include "ui/command_button.h"

#include <QKeyEvent>

namespace brimlet::ui {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void CommandButton::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace brimlet::ui

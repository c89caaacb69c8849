/*
 * Compares three disabled text brushes of a control with its parent's and writes the control's
 * palette back only if one differs, so a palette-change handler can call it without looping.
 */
#include "ui/disabled_look.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace brimlet::ui {

void KeepDisabledLook(QWidget* control) {
    const QWidget* parent = control->parentWidget();
    // A control without a parent takes the application's palette for its class instead.
    const QPalette window = parent ? parent->palette() : QApplication::palette(control);
    QPalette own = control->palette();
    bool changed = false;
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        const QBrush& wanted = window.brush(QPalette::Disabled, role);
        if (own.brush(QPalette::Disabled, role) != wanted) {
            own.setBrush(QPalette::Disabled, role, wanted);
            changed = true;
        }
    }
    if (changed)
        control->setPalette(own);  // the palette change this causes finds nothing to do
}

}  // namespace brimlet::ui

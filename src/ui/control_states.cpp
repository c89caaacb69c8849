/*
 * Greys a control's text through its palette and switches its enabled state together with its
 * caption's.
 */
#include "ui/control_states.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include "ui/directory_chooser.h"

namespace brimlet::ui {

void SetTextGrey(QWidget* control, bool grey) {
    if (auto* dir = qobject_cast<DirectoryChooser*>(control)) {
        dir->setGreyText(grey);
        return;
    }
    QPalette p = control->palette();
    const QPalette app = QApplication::palette();
    // Both colours come from the application's palette, because the control's own may still hold
    // the grey set by an earlier call.
    const QColor colour = grey ? app.color(QPalette::Disabled, QPalette::Text)
                               : app.color(QPalette::Active, QPalette::Text);
    // Without a colour group, setColor() covers all groups.
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    control->setPalette(p);
}

void EnableWithLabel(QWidget* control, QLabel* label, int value) {
    const bool on = value != 0;
    if (control->isEnabled() == on)
        return;
    SetTextGrey(control, !on);
    label->setEnabled(on);
    control->setEnabled(on);
}

}  // namespace brimlet::ui

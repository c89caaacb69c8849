#pragma once

// The enabled state of a control together with its caption, and the grey text of a
// control that is not usable yet.

class QLabel;
class QWidget;

namespace brimlet::ui {

// Enables a control and its caption together; a disabled control shows grey text. Nothing
// changes when the control's state already matches the value.
void EnableWithLabel(QWidget* control, QLabel* label, int value);

// Shows a control's text grey (or in the normal text colour again).
void SetTextGrey(QWidget* control, bool grey);

}  // namespace brimlet::ui

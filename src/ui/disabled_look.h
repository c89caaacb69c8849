#pragma once

// A control whose text colour the program sets (the grey text of a chooser that is not usable
// yet, or the normal colour again) sets it for every state of the control; while the window
// is disabled, during a job, the control would then keep that colour instead of the window's
// disabled look. KeepDisabledLook puts the window's disabled text colours back.

class QWidget;

namespace brimlet::ui {

// Makes the control's disabled text colours those of its window's disabled look; changes
// nothing when they already are. Choosers call it whenever their palette changes.
void KeepDisabledLook(QWidget* control);

}  // namespace brimlet::ui

#pragma once

// The font of every window of the program: the desktop's sans-serif face at 8.25 points.
// A secondary window is a window of its own and does not take the main window's font, so
// each one sets it.

class QWidget;

namespace brimlet::ui {

void UseDesignFont(QWidget* window);

}  // namespace brimlet::ui

#pragma once

class QWidget;

namespace brimlet::ui {

// Unloads the about window, the file-list viewer and the progress window owned by a main
// window, in this order, whether or not they are loaded or shown. For the main window's
// own unloading: none of them shows the main window again.
void UnloadSecondaryWindows(QWidget* mainWindow);

}  // namespace brimlet::ui

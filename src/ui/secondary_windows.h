#pragma once

class QWidget;

namespace brimlet::ui {

// Unloads the about window, the file-list viewer and the progress window owned by a main
// window, in this order, whether or not they are loaded or shown. For the main window's
// own unloading: none of them shows the main window again.
void UnloadSecondaryWindows(QWidget* mainWindow);
// The modal ones of them only (the about window and the file-list viewer): for the end of
// the program during a job, whose progress window stays until the job has ended.
void UnloadModalWindows(QWidget* mainWindow);

}  // namespace brimlet::ui

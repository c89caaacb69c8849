/*
 * Finds the secondary windows among the direct children of the main window, so one that does not
 * exist is simply absent from the list and needs no check.
 */
#include "ui/secondary_windows.h"

#include <QWidget>

#include "ui/about_window.h"
#include "ui/file_list_viewer.h"
#include "ui/progress_window.h"

namespace brimlet::ui {

void UnloadModalWindows(QWidget* mainWindow) {
    if (!mainWindow)
        return;
    constexpr auto direct = Qt::FindDirectChildrenOnly;
    // findChildren hands back a list of its own, so the loop holds even if Unload deletes the
    // window it is called on.
    for (AboutWindow* about : mainWindow->findChildren<AboutWindow*>(direct))
        about->Unload(false);
    for (FileListViewer* viewer : mainWindow->findChildren<FileListViewer*>(direct))
        viewer->Unload();
}

void UnloadSecondaryWindows(QWidget* mainWindow) {
    if (!mainWindow)
        return;
    UnloadModalWindows(mainWindow);
    for (ProgressWindow* progress :
         mainWindow->findChildren<ProgressWindow*>(Qt::FindDirectChildrenOnly))
        progress->Unload();
}

}  // namespace brimlet::ui

#pragma once

// What the program's windows tell assistive technology beyond what Qt's own interfaces say:
//
//   main window       role Window (AT-SPI "frame"), named by its caption
//   catalogue lists   see catalogue_list_accessible.h
//   progress window   role Dialog, modal; its ten markers are one progress indicator
//                     (role ProgressBar, no known end, described by the status line)
//   about window      role Dialog, modal
//
// The three other lists (the file chooser and the directory choosers) are Qt's item views;
// they are named after their caption labels, as Qt names the drive choosers.

namespace brimlet::ui {

class MainWindow;

// Puts the program's interfaces before Qt's own; installing twice changes nothing.
void InstallAccessibility();

// Names the seven lists of the window after their caption labels, and keeps the file
// chooser's name in step with its caption when the File Type changes.
void NameListsAfterLabels(MainWindow& window);

}  // namespace brimlet::ui

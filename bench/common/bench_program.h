#pragma once

// The program as the benchmarks start it: the process set up as its launch does, drive C
// over a temporary folder with the settings there too, every message box counted and
// answered (a box would stop the clock), then the main window with its controller and load
// handling, shown.

#include <QTemporaryDir>

#include <memory>

#include "app/main_controller.h"
#include "gui/message_seam.h"
#include "ui/main_window.h"

namespace bench {

struct BenchProgram {
    QTemporaryDir dir;
    std::unique_ptr<brimlet::ui::MainWindow> window;
    std::unique_ptr<brimlet::app::MainController> controller;
    int messages = 0;  // boxes shown (each printed); a run with any fails
    std::unique_ptr<brimlet::platform::MessageSeamScope> seam;

    BenchProgram();
    // The main window made, loaded and shown.
    void start();
    static void settle();
    // The file list of the selection mode in use.
    brimlet::ui::CatalogueListView& activeFileList();
};

}  // namespace bench

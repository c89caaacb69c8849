#pragma once

#include <memory>

#include "platform/single_instance.h"

namespace brimlet::ui {
class MainWindow;
}

namespace brimlet::app {

// The program's entry: answers --help, --version and usage errors on the terminal, hands
// over to a running copy, or shows the main window and runs the event loop. Returns the
// process's exit status.
int RunBrimlet(int argc, char** argv);

// What the program sets up in the process before its first window: large blocks given back
// to the system when freed, the widgets' message boxes and screen pointer for every layer,
// and the accessibility interfaces. Launch does it first; a benchmark that builds the
// window itself calls it in its place.
void PrepareProcess();

// The launch sequence inside a running application: sets up the process-wide values and
// either hands over to a running copy (returns no window) or loads and shows the main
// window, with the hourglass shown while it loads. The request is what this start was
// given: the running copy gets it; otherwise its file is opened from the event loop once
// it runs (the window is up by then).
std::unique_ptr<ui::MainWindow> Launch(platform::SingleInstance& instance,
                                       const platform::StartRequest& request = {});

}  // namespace brimlet::app

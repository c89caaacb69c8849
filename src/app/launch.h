#pragma once

#include <memory>

namespace brimlet::platform {
class SingleInstance;
}
namespace brimlet::ui {
class MainWindow;
}

namespace brimlet::app {

// The program's entry: hands over to a running copy, or shows the main window and runs
// the event loop. Returns the process's exit status.
int RunBrimlet(int argc, char** argv);

// The launch sequence inside a running application: sets up the process-wide values and
// either hands over to a running copy (returns no window) or loads and shows the main
// window, with the hourglass shown while it loads.
std::unique_ptr<ui::MainWindow> Launch(platform::SingleInstance& instance);

}  // namespace brimlet::app

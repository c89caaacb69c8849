// Every suite and probe runs with the message boxes and the screen pointer over widgets
// installed, as the program has them from its launch on (app::Launch): the suites answer
// the boxes through the message seam and read the pointer the jobs set. Installed before
// main, as nothing of the program runs before it; installing is all it does.
#include "gui/widget_services.h"

namespace {

struct InstallAtStart {
    InstallAtStart() { brimlet::platform::InstallWidgetServices(); }
};

const InstallAtStart installAtStart;

}  // namespace

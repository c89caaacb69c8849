#pragma once

namespace brimlet::app {

// The program's entry: hands over to a running copy, or shows the main window and runs
// the event loop. Returns the process's exit status.
int RunBrimlet(int argc, char** argv);

}  // namespace brimlet::app

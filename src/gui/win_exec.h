#pragma once

// Starting outside programs and watching them, as WinExec and GetModuleUsage did.
//
// The command line is split by the Windows rules (platform/command_line.h) and its first
// word resolved (platform/program_resolution.h); a batch file is run by the batch
// interpreter. Nothing is passed to a shell. Besides what Windows gave, the handle also
// tells how the program ended: its exit status and the last lines of its error output
// (ModuleOutcome).
//
// Handles belong to the process; a program still running when the application object is
// destroyed is ended with it.

#include <QString>

#include "gui/program_run.h"

class QWidget;

namespace brimlet::platform {

// Starts the command. The result is a handle of 32 or more, or an error code below 32 when
// the program cannot be started (program_resolution.h names the codes). A command line that
// holds a carriage return, a line feed or a NUL is never run (code 2; CommandLineFault in
// command_line.h says why), nor is a batch file with a line that holds a carriage return or
// a NUL (code 11). Show flag 1 opens a console window owned by `owner` for the program's
// output, without taking the activation; 0 shows nothing.
int WinExec(const QString& commandLine, int show, QWidget* owner = nullptr);

// WinExec that also says, when the program cannot be started, why (naming the program).
ExecStart StartProgram(const QString& commandLine, int show, QWidget* owner = nullptr);

// 1 while the started program runs, 0 once it has ended (and for an unknown handle).
int GetModuleUsage(int handle);

// Blocks up to `msecs` for the program to end, reading its output meanwhile; returns at
// once when it has ended. True when it has ended.
bool WaitForModule(int handle, int msecs);

// How the program ended (or Running). An unknown handle reads as ended with status 0.
ProgramOutcome ModuleOutcome(int handle);

// The run behind the handle (its ended() signal tells the end), or nothing for an unknown
// handle. It stays valid until the handle is released.
ProgramRun* ModuleRun(int handle);

// Forgets the handle once its program has ended: at once if it has, freeing the run with
// its process and output there and then (so not from inside a slot of its ended() signal).
void ReleaseModule(int handle);

// The functions above as the service that jobs are handed (platform/program_starter.h). It
// holds nothing of its own: the handles are the process's, as above.
ProgramStarter& WinExecStarter();

}  // namespace brimlet::platform

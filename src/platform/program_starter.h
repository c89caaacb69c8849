#pragma once

// Starting an outside program for a job and learning how it ended, as WinExec and
// GetModuleUsage did: what the caller hands over and gets back, and the service that does
// it (implemented in gui/win_exec.h, which opens the console window over Qt Widgets). A job
// is handed the service (jobs/job_window.h) rather than reaching for one itself, so that it
// can run over a stand-in.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace brimlet::platform {

inline constexpr int kShowHidden = 0;
inline constexpr int kShowNormal = 1;

enum class ProgramEnding {
    Running,
    Exited,         // ended by itself; exitStatus holds its status
    Crashed,        // ended by a signal
    FailedToStart,  // a batch line could not be run
};

struct ProgramOutcome {
    ProgramEnding ending = ProgramEnding::Running;
    int exitStatus = 0;
    QString errorText;       // Crashed and FailedToStart: what went wrong
    QStringList errorLines;  // the last lines of the error output, oldest first
    // The lines of the standard output that was not redirected into a file, in order (the
    // cabinet tool's "Extracting NAME" and "Extracted NAME" lines).
    QStringList outputLines;
};

// WinExec's result, and when the program cannot be started, why (naming the program).
struct ExecStart {
    int handle = 0;  // 32 or more: started; below 32: an error code (program_resolution.h)
    QString error;   // empty when started
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;

    // Starts the command line, as WinExec does. Show flag kShowNormal opens a console
    // window owned by `owner` for the program's output; kShowHidden shows nothing.
    virtual ExecStart start(const QString& commandLine, int show, QWidget* owner) = 0;
    // While the program behind `handle` runs: `ended` is called once it has ended, from the
    // event loop and only while `context` lives, and the result is true. False (and
    // `ended` is never called) when it has ended already or the handle is unknown.
    virtual bool notifyEnd(int handle, QObject* context, std::function<void()> ended) = 0;
    // How it ended (or Running). An unknown handle reads as ended with status 0.
    virtual ProgramOutcome outcome(int handle) = 0;
    // Forgets the handle once its program has ended (at once if it has).
    virtual void release(int handle) = 0;
};

}  // namespace brimlet::platform

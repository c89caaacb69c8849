#pragma once

// The one way the program runs an outside command for a job: it prepares and shows the
// progress window, starts the command with its console window shown or hidden, waits for
// the program's end while moving the markers and keeping the windows alive, and leaves the
// user's abort request in the window's mark for the caller. Commands whose output goes into
// a file run through the one-line batch file "brimrun.bat" (WriteBatchFile).
//
// A job, as the callers drive it (JobScope: job_scope.h):
//   JobScope scope(control, window, JobScope::Kind::Job);
//   scope.loadProgress().prepare(status, target);
//   JobState run;
//   DosJobEnd end = RunDosJob(scope.progressLookup(), run, commandLine, show, owner);
//   ... scope.aborted(): the user asked to abort (the program ran to its end)
//   ... !end.succeeded(): tell the user end.errorText
//
// Abort never stops the program: the wait always lasts until it has ended.

#include <QString>
#include <QStringList>

#include <optional>

#include "jobs/job_window.h"

class QWidget;

namespace brimlet::jobs {

// One run of a program, held by the caller while it runs.
struct JobState {
    int instanceHandle = 0;  // the started program's handle (an error code below 32)
};

// How the started program ended. Windows reported every command as run; this tells a
// start that failed and a tool that failed apart from success.
struct DosJobEnd {
    enum class How {
        NotStarted,  // the program (or a line of the batch file) could not be started
        Exited,      // it ended by itself with exitStatus
        Crashed,     // it was ended by a signal
    };
    How how = How::NotStarted;
    int exitStatus = 0;
    // NotStarted and Crashed: what went wrong. Exited: the last lines of the error output
    // joined by line breaks (often empty).
    QString errorText;
    QStringList errorLines;   // the last lines of the program's error output
    QStringList outputLines;  // its standard output, when not redirected into a file

    bool succeeded() const { return how == How::Exited && exitStatus == 0; }
};

// Starts the command (show 1: with a console window owned by `owner`, 0: hidden) and
// returns when the started program has ended; at once when it cannot be started. The
// windows stay responsive (Abort is processed here) and the markers of the progress window
// that `progress` finds after each yield move meanwhile.
DosJobEnd RunDosJob(const ProgressLookup& progress, JobState& job, const QString& commandLine,
                    int show, QWidget* owner);

// Writes "brimrun.bat" into the DOS-form directory: an old file of that name is replaced by
// one holding exactly the command line and CR LF. Returns the batch file's DOS path; when it
// cannot be written, restores the normal pointer, shows "An Error occurred: " with the
// system's description of the failure, and returns nothing. The path is passed to
// RunDosJob quoted (platform::QuoteArgument), as it may hold blanks.
std::optional<QString> WriteBatchFile(const QString& directory, const QString& commandLine,
                                      QWidget* parent = nullptr);

}  // namespace brimlet::jobs

#pragma once

// The one way the program runs an outside command for a job: it starts the command with its
// console window shown or hidden, moves the progress window's markers while the program
// runs, and tells the program's end from the event loop; the user's abort request stays in
// the window's mark for the caller. Commands whose output goes into
// a file run through the one-line batch file "brimrun.bat" (WriteBatchFile).
//
// A job, as the callers drive it (JobScope: job_scope.h), on the application's event loop,
// with the program starter its window hands it (CommandRun run(window.programStarter())):
//   scope.loadProgress().prepare(status, target);
//   run.start(scope.progressLookup(), commandLine, show, owner);   // returns at once
//   ... on run's finished(): scope.aborted(): the user asked to abort (the program ran to
//       its end); !run.end().succeeded(): tell the user run.end().errorText
//
// Abort never stops the program: finished() always comes once it has ended.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <utility>

#include "jobs/job_window.h"

class QWidget;

namespace brimlet::platform {
class ProgramStarter;
}  // namespace brimlet::platform

namespace brimlet::jobs {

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

// One run of a command for a job, started through the program starter it is given. start()
// returns at once; while the program runs, the markers of the progress window that the
// lookup finds move every few milliseconds from a timer, and finished() is emitted from the
// event loop once the program has ended, also when it could not be started (then without a
// marker step).
class CommandRun : public QObject {
    Q_OBJECT
public:
    // `programs` starts the command and tells its end; it outlives this object.
    explicit CommandRun(platform::ProgramStarter& programs, QObject* parent = nullptr);
    ~CommandRun() override;
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    // Starts the command (show 1: with a console window owned by `owner`, 0: hidden). Does
    // nothing while a run of this object is under way.
    void start(ProgressLookup progress, const QString& commandLine, int show, QWidget* owner);
    bool running() const { return running_; }
    // The started program's handle (an error code below 32), 0 before the first start.
    int instanceHandle() const { return handle_; }
    // How the last run ended; valid once finished() was emitted.
    const DosJobEnd& end() const { return end_; }
    // The same, handed over: the runner keeps nothing of the run (its output lines can be
    // many), and end() is empty afterwards.
    DosJobEnd takeEnd() { return std::exchange(end_, DosJobEnd()); }

signals:
    void finished();

private:
    void programEnded();
    void stepMarkers();

    platform::ProgramStarter& programs_;
    ProgressLookup progress_;
    QTimer markers_;
    int handle_ = 0;
    bool running_ = false;
    bool release_ = false;  // the handle is still held
    DosJobEnd end_;
};

// Writes "brimrun.bat" into the DOS-form directory: an old file of that name is replaced by
// one holding exactly the command line and CR LF. Returns the batch file's DOS path; when it
// cannot be written, restores the normal pointer, shows "An Error occurred: " with the
// system's description of the failure, and returns nothing. The path is passed to
// CommandRun::start quoted (platform::QuoteArgument), as it may hold blanks.
std::optional<QString> WriteBatchFile(const QString& directory, const QString& commandLine,
                                      QWidget* parent = nullptr);

}  // namespace brimlet::jobs

#pragma once

// One job at a time, and a job's beginning and end in one place.
//
// JobControl (one per main window) knows whether a job runs and holds a close request that
// arrived during one. JobScope is a running job: it does what every job does at its start
// (the hourglass, the main window disabled where the job asks for it) and, however the job
// ends, at its end (the normal pointer, the progress window unloaded, the main window back
// in use with the focus where it was). While a scope lives, another scope does not start:
// a second Read or Extract during a job does nothing.
//
// A close request during a job (the window manager's close button, the end of the session)
// counts as Abort: the job reads it where it reads the abort mark, ends as on Abort, and
// once its scope has ended JobControl emits endRequested(), for the window to be closed
// then, when no job frame is on the stack any more.

#include <QObject>

#include "jobs/job_window.h"

namespace brimlet::jobs {

class JobControl : public QObject {
    Q_OBJECT
public:
    explicit JobControl(QObject* parent = nullptr) : QObject(parent) {}

    bool running() const { return running_; }
    // Remembers a close request while a job runs; false (nothing remembered) when idle.
    bool deferClose();
    bool closePending() const { return closePending_; }

signals:
    // A job ended with a close request pending; emitted from the event loop.
    void endRequested();

private:
    friend class JobScope;
    bool running_ = false;
    bool closePending_ = false;
};

class JobScope {
public:
    enum class Kind {
        Job,   // disables the main window while it runs (listing, extraction)
        Read,  // leaves it enabled (reading a list file)
    };

    // Begins a job unless one runs already; started() tells which.
    JobScope(JobControl& control, JobWindow& window, Kind kind);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

    bool started() const { return started_; }
    // Forgets the job without its end: for an owner destroyed while its job runs, with the
    // program ending, when the windows and the control may be gone already.
    void abandon() { started_ = false; }
    JobWindow& window() { return window_; }

    // The progress window as it is now (nothing when not loaded); loadProgress() loads it.
    ProgressDisplay* progress() { return window_.progress(false); }
    ProgressDisplay& loadProgress() { return *window_.progress(true); }
    ProgressLookup progressLookup();

    // Abort was pressed, or the window is to close.
    bool aborted();
    // The window is to close (the end of the job is the end of the program).
    bool closing() const { return control_.closePending(); }

private:
    JobControl& control_;
    JobWindow& window_;
    Kind kind_;
    bool started_ = false;
};

}  // namespace brimlet::jobs

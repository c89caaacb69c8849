#pragma once

// What a job needs of the windows, as narrow interfaces the user interface implements: the
// progress window (ProgressDisplay) and the main window as a job sees it (JobWindow). Jobs
// never touch a widget of either window themselves.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace brimlet::platform {
class ProgramStarter;
}  // namespace brimlet::platform

namespace brimlet::jobs {

// The progress window while a job runs.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    // Sets and centres the status line; "To " and the target in upper case on the target line
    // (or hides it); lines the ten markers up under the status line and starts their
    // animation afresh; enables Abort as the default and cancel button; clears the abort
    // mark; shows and repaints the window.
    virtual void prepare(const QString& status, const std::optional<QString>& target) = 0;
    // One animation step: the raised marker back to the base line, the next one (after 9
    // comes 0) moved off it, the direction reversed for the next step.
    virtual void stepMarkers() = 0;
    // The status line's text as it stands.
    virtual QString status() const = 0;
    // "" while the job runs normally, "X" once Abort was pressed.
    virtual QString abortMark() const = 0;
};

// Where a job finds its progress window after each yield to the event loop: nothing once
// it is gone.
using ProgressLookup = std::function<ProgressDisplay*()>;

// The main window as a job sees it.
class JobWindow {
public:
    virtual ~JobWindow() = default;

    // The parent of the job's message boxes and the owner of its console window.
    virtual QWidget* jobParent() = 0;
    // What starts the job's programs (the tool, the batch file), with their console windows
    // owned by jobParent(). It outlives every job of this window.
    virtual platform::ProgramStarter& programStarter() = 0;
    virtual void showHint(const QString& text) = 0;
    // A job begins: the window is disabled when `disable` is set (the focus is remembered).
    virtual void beginJob(bool disable) = 0;
    // The job has ended: the window enabled, shown and repainted again, and the focus back
    // where it was, when beginJob disabled it.
    virtual void endJob(bool disabled) = 0;
    // The progress window, loaded when `load` is set and it is not loaded; nothing when it
    // is not loaded (or was unloaded meanwhile).
    virtual ProgressDisplay* progress(bool load) = 0;
    virtual void unloadProgress() = 0;
};

}  // namespace brimlet::jobs

/*
 * Ties a job to a scope's lifetime, so every way out of the job's function ends it. A scope that
 * found a job running stays unstarted, and its destructor then leaves that job's windows alone.
 */
#include "jobs/job_scope.h"

#include <QMetaObject>

#include "platform/screen_pointer.h"

namespace brimlet::jobs {

bool JobControl::deferClose() {
    if (!running_)
        return false;
    closePending_ = true;
    return true;
}

JobScope::JobScope(JobControl& control, JobWindow& window, Kind kind)
    : control_(control), window_(window), kind_(kind) {
    if (control_.running_)
        return;
    started_ = true;
    control_.running_ = true;
    platform::SetScreenPointer(platform::kPointerHourglass);
    window_.beginJob(kind_ == Kind::Job);
}

JobScope::~JobScope() {
    if (!started_)
        return;
    platform::SetScreenPointer(platform::kPointerNormal);
    window_.unloadProgress();
    window_.endJob(kind_ == Kind::Job);
    // Cleared only after endJob(), so a close request arriving while the windows come back is
    // still deferred and found by the check below.
    control_.running_ = false;
    if (control_.closePending_) {
        control_.closePending_ = false;
        // Queued: the close runs once the job's frames have left the stack.
        QMetaObject::invokeMethod(&control_, &JobControl::endRequested, Qt::QueuedConnection);
    }
}

ProgressLookup JobScope::progressLookup() {
    // Captures the window, not this scope, so the lookup may outlive the scope.
    return [w = &window_] { return w->progress(false); };
}

bool JobScope::aborted() {
    if (control_.closePending())
        return true;
    ProgressDisplay* p = progress();
    return p && p->abortMark() == QStringLiteral("X");
}

}  // namespace brimlet::jobs

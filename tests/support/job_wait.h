#pragma once

// Jobs run on the event loop: a call that starts one returns while it goes on. Tests that
// look at a job's outcome run the event loop until the job's end with this.

#include <QSignalSpy>

namespace testsupport {

// Runs the event loop until `job` (an object with running() and a finished() signal) has
// ended; true at once when it does not run. False when it still runs after the deadline.
template <class Job>
bool WaitForJob(Job& job, int deadlineMs = 60000) {
    if (!job.running())
        return true;
    QSignalSpy ended(&job, &Job::finished);
    return ended.wait(deadlineMs) || !job.running();
}

}  // namespace testsupport

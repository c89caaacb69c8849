#pragma once

// The process-wide services of the layers without widgets, as the program has them over
// Qt Widgets: the message boxes (message_seam.h) and the screen pointer (screen_pointer.h).
// The program installs them once at its launch; the program starter (win_exec.h) is not
// installed but handed to the jobs.

namespace brimlet::platform {

// Installs the message boxes and the screen pointer over widgets; again is harmless.
void InstallWidgetServices();

}  // namespace brimlet::platform

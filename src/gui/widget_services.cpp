#include "gui/widget_services.h"

#include "gui/message_seam.h"
#include "gui/screen_pointer.h"

namespace brimlet::platform {

void InstallWidgetServices() {
    // Both hold nothing of their own: one of each serves the whole process.
    static WidgetMessageBoxes boxes;
    static OverrideCursorPointer pointer;
    InstallMessageBoxes(&boxes);
    InstallScreenPointer(&pointer);
}

}  // namespace brimlet::platform

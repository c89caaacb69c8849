#pragma once

// The screen-wide mouse pointer over Qt: an application-wide override cursor that never
// stacks. The service that SetScreenPointer (platform/screen_pointer.h) uses once installed
// (gui/widget_services.h).

#include "platform/screen_pointer.h"

namespace brimlet::platform {

class OverrideCursorPointer : public ScreenPointerService {
public:
    // Overrides set by anything else (Qt's own included) go too on kPointerNormal: normal
    // means normal.
    void set(int code) override;
    int current() const override;
};

}  // namespace brimlet::platform

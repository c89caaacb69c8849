#include "platform/screen_pointer.h"

namespace brimlet::platform {

namespace {

// The installed service; the pointer is set on the GUI thread only.
constinit ScreenPointerService* installed = nullptr;

}  // namespace

ScreenPointerService* InstallScreenPointer(ScreenPointerService* service) {
    ScreenPointerService* before = installed;
    installed = service;
    return before;
}

void SetScreenPointer(int code) {
    if (installed && (code == kPointerHourglass || code == kPointerNormal))
        installed->set(code);
}

int ScreenPointer() {
    return installed ? installed->current() : kPointerNormal;
}

}  // namespace brimlet::platform

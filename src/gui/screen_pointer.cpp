#include "gui/screen_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace brimlet::platform {

void SetScreenPointer(int code) {
    if (code == kPointerHourglass) {
        if (QGuiApplication::overrideCursor()) {
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        } else {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (code == kPointerNormal) {
        // Overrides set by anything else (Qt's own included) go too: normal means normal.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

int ScreenPointer() {
    return QGuiApplication::overrideCursor() ? kPointerHourglass : 0;
}

}  // namespace brimlet::platform

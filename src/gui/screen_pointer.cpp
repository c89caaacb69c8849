/*
 * Maps the two pointer codes onto Qt's override cursor stack; other codes change nothing.
 */
#include "gui/screen_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace brimlet::platform {

void OverrideCursorPointer::set(int code) {
    if (code == kPointerHourglass) {
        // Replacing the top entry keeps repeated hourglass calls from adding to the stack.
        if (QGuiApplication::overrideCursor()) {
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        } else {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (code == kPointerNormal) {
        // One restore removes one entry, hence the loop.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

int OverrideCursorPointer::current() const {
    return QGuiApplication::overrideCursor() ? kPointerHourglass : kPointerNormal;
}

}  // namespace brimlet::platform

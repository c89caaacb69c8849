/*
 * Paints a one-pixel frame in the ring of pixels around a rectangle. The widget overload finds the
 * control's parent canvas, draws into its kept picture through the painter overload and then asks
 * for a repaint.
 */
#include "ui/frame_painter.h"

#include <QPainter>
#include <QWidget>

#include "ui/persistent_canvas.h"

namespace brimlet::ui {

void DrawFrame3D(QPainter& painter, const QRect& control, int style) {
    const QColor grey(128, 128, 128), white(255, 255, 255);
    QColor first, second;
    switch (style) {
        case 1:
            first = grey, second = white;
            break;
        case 2:
            first = white, second = grey;
            break;
        default:
            return;
    }
    // Each line covers its start point and not its end point.
    const int x1 = control.left() - 1, y1 = control.top() - 1;
    // For a control at 10,10 sized 20 by 5, x1 and y1 are 9, x2 is 30 and y2 is 15, so the
    // control's own pixels stay untouched.
    const int x2 = control.left() + control.width(), y2 = control.top() + control.height();
    painter.fillRect(QRect(x1, y1, x2 - x1, 1), first);       // top
    painter.fillRect(QRect(x1, y1, 1, y2 - y1), first);       // left
    // The second colour also takes the top right and bottom left corners, which the first two
    // lines stop short of.
    painter.fillRect(QRect(x2, y1, 1, y2 + 1 - y1), second);  // right
    painter.fillRect(QRect(x1, y2, x2 + 1 - x1, 1), second);  // bottom
}

void DrawFrame3D(QWidget* control, int style) {
    // A null control, or a parent that is not a PersistentCanvas, draws nothing.
    auto* canvas = qobject_cast<PersistentCanvas*>(control ? control->parentWidget() : nullptr);
    if (!canvas)
        return;
    QPainter painter(&canvas->canvas());
    DrawFrame3D(painter, control->geometry(), style);
    painter.end();
    canvas->update();
}

}  // namespace brimlet::ui

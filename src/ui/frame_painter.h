#pragma once

// Thin three-dimensional frames around controls, on the pixels just outside the control:
// style 1 sunken (grey top and left, white bottom and right), 2 raised, 0 nothing.

#include <QRect>

class QPainter;
class QWidget;

namespace brimlet::ui {

// Draws the frame of a control with the given geometry (container pixels).
void DrawFrame3D(QPainter& painter, const QRect& control, int style);

// Draws the frame of a control on its container. When the container is a
// PersistentCanvas the frame is kept there and survives repaints.
void DrawFrame3D(QWidget* control, int style);

}  // namespace brimlet::ui

/*
 * Keeps a drawing in an image that is enlarged when the widget outgrows it and painted over the
 * background on each repaint.
 */
#include "ui/persistent_canvas.h"

#include <QPainter>
#include <QResizeEvent>

namespace brimlet::ui {

PersistentCanvas::PersistentCanvas(QWidget* parent) : QWidget(parent) {}

QImage& PersistentCanvas::canvas() {
    const qreal dpr = devicePixelRatioF();
    const QSize needed = size() * dpr;
    // The image never shrinks, so drawings outside a reduced window survive: an 800x600 image that
    // needs 900x500 becomes 900x600.
    if (canvas_.isNull() || canvas_.width() < needed.width() ||
        canvas_.height() < needed.height() || canvas_.devicePixelRatio() != dpr) {
        QImage grown(needed.expandedTo(canvas_.size()), QImage::Format_ARGB32_Premultiplied);
        grown.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels, and the background must show through.
        grown.fill(Qt::transparent);
        if (!canvas_.isNull()) {
            QPainter p(&grown);
            p.drawImage(QPointF(0, 0), canvas_);
        }
        canvas_ = grown;
    }
    return canvas_;
}

void PersistentCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    paintBackground(painter);
    if (!canvas_.isNull())
        painter.drawImage(QPointF(0, 0), canvas_);
}

void PersistentCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    canvas();
}

}  // namespace brimlet::ui

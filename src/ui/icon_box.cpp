/*
 * Keeps one pixmap and paints it centred on white; setPixmap stores it and schedules the repaint.
 */
#include "ui/icon_box.h"

#include <QPainter>

namespace brimlet::ui {

IconBox::IconBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void IconBox::setPixmap(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    update();
}

void IconBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (pixmap_.isNull())
        return;
    // Centring needs logical pixels: a 64-pixel image with a device pixel ratio of 2 counts as 32.
    const QSize size = pixmap_.deviceIndependentSize().toSize();
    p.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap_);
}

}  // namespace brimlet::ui

#include "ui/app_icon.h"

#include <QPainter>

namespace brimlet::ui {

QPixmap AppIconPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(size / 32.0, size / 32.0);
    const QColor wood(176, 112, 48), dark(96, 56, 16), paper(255, 255, 255), ink(0, 0, 128);
    // The cabinet body with two drawers.
    p.setPen(dark);
    p.setBrush(wood);
    p.drawRect(4, 6, 20, 24);
    p.drawLine(4, 18, 24, 18);
    p.setBrush(dark);
    p.drawRect(12, 11, 4, 2);
    p.drawRect(12, 23, 4, 2);
    // A page coming out of it, with lines of text.
    p.setPen(Qt::black);
    p.setBrush(paper);
    p.drawRect(16, 2, 13, 16);
    p.setPen(ink);
    for (int y = 5; y <= 14; y += 3)
        p.drawLine(18, y, 27, y);
    return pm;
}

QIcon AppIcon() {
    QIcon icon;
    for (int s : {16, 32, 48, 64})
        icon.addPixmap(AppIconPixmap(s));
    return icon;
}

}  // namespace brimlet::ui

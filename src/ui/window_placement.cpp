/*
 * Centres a window within the full screen geometry, panels included, using the frame size known at
 * the time of the call.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace brimlet::ui {

void CentreOnScreen(QWidget* window) {
    QWidget* owner = window->parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    // The origin counts on a second screen: left 1920, width 1280 and a frame 400 wide give 1920 +
    // 440 = 2360.
    window->move(area.left() + (area.width() - outer.width()) / 2,
                 area.top() + (area.height() - outer.height()) / 2);
}

}  // namespace brimlet::ui

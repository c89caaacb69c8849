#pragma once

#include <QIcon>
#include <QPixmap>

namespace brimlet::ui {

// The application icon, drawn by the program: a cabinet with an open drawer and a page.
QPixmap AppIconPixmap(int size = 32);
QIcon AppIcon();

}  // namespace brimlet::ui

/*
 * Starts from the window's own font and changes only its style hint and size.
 */
#include "ui/design_font.h"

#include <QFont>
#include <QWidget>

namespace brimlet::ui {

void UseDesignFont(QWidget* window) {
    QFont f = window->font();
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    window->setFont(f);
}

}  // namespace brimlet::ui

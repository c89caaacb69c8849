/*
 * Writes a hint only when it differs from the label's text, then resizes the label to fit; a null
 * label is ignored.
 */
#include "ui/hint_line.h"

#include <QLabel>

#include "ui/main_window.h"

namespace brimlet::ui {

void ShowHint(QLabel* hintLine, const QString& text) {
    if (!hintLine || hintLine->text() == text)
        return;
    hintLine->setText(text);
    hintLine->adjustSize();
}

void ShowHint(MainWindow& window, const QString& text) {
    ShowHint(window.hintLine, text);
}

}  // namespace brimlet::ui

#pragma once

// The one-line hint at the bottom of the main window. It holds the last text written and
// grows with it; the window's edge cuts off what does not fit.

#include <QString>

class QLabel;

namespace brimlet::ui {

class MainWindow;

// Writes text into the hint line unless the line already shows it, so that repeated mouse
// moves over one control do not repaint the line.
void ShowHint(QLabel* hintLine, const QString& text);
void ShowHint(MainWindow& window, const QString& text);

}  // namespace brimlet::ui

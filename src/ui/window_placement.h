#pragma once

class QWidget;

namespace brimlet::ui {

// Moves a window so that its frame is centred on the screen its owner is on (the primary
// screen when it has none).
void CentreOnScreen(QWidget* window);

}  // namespace brimlet::ui

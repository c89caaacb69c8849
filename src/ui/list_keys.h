#pragma once

// The keys that move a list's caret, as a Windows list box takes them: Home, End, Page Up,
// Page Down and the arrows. A single-selection list box highlights the row such a key lands
// on even when the caret was on that row already (the focus frame alone on the first row,
// as a list shows it when it gets the focus, and Home); Qt's item views change the
// selection only when the caret moves.

class QAbstractItemView;
class QKeyEvent;

namespace brimlet::ui {

bool IsCaretMoveKey(const QKeyEvent& event);

// After the view has handled a caret key: the caret row highlighted, alone, when it is not
// highlighted already.
void HighlightCaretRow(QAbstractItemView& view);

}  // namespace brimlet::ui

#pragma once

// The screen-wide mouse pointer: an application-wide override cursor that never stacks.

namespace brimlet::platform {

inline constexpr int kPointerNormal = 0;
inline constexpr int kPointerHourglass = 11;

// 11: the hourglass over every window of the program (an override already in place is
// changed, not stacked); 0: back to normal, every override removed. Other codes are
// ignored.
void SetScreenPointer(int code);

// 11 while an override cursor is in place, else 0.
int ScreenPointer();

}  // namespace brimlet::platform

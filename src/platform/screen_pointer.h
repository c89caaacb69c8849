#pragma once

// The screen-wide mouse pointer, as SetCursor set it for every window of the program: the
// codes, and the service that sets it (implemented over Qt's override cursor in
// gui/screen_pointer.h).
//
// The pointer is process-wide, as SetCursor's is: the program installs its one service once
// at its launch (app/launch.cpp). Without one installed the pointer is not changed and reads
// as normal.

namespace brimlet::platform {

inline constexpr int kPointerNormal = 0;
inline constexpr int kPointerHourglass = 11;

class ScreenPointerService {
public:
    virtual ~ScreenPointerService() = default;
    // kPointerHourglass: the hourglass over every window of the program (one already shown
    // stays, it does not stack); kPointerNormal: back to normal.
    virtual void set(int code) = 0;
    // kPointerHourglass while the hourglass is shown, else kPointerNormal.
    virtual int current() const = 0;
};

// Makes `service` the one that the functions below use (none: the pointer is left alone)
// and returns the one installed before. The service must outlive its installation.
ScreenPointerService* InstallScreenPointer(ScreenPointerService* service);

// 11: the hourglass over every window of the program (an hourglass already in place is
// changed, not stacked); 0: back to normal, every override removed. Other codes are
// ignored.
void SetScreenPointer(int code);

// 11 while the hourglass is in place, else 0.
int ScreenPointer();

}  // namespace brimlet::platform

#pragma once

// The Windows version word: 0x5F03 (Windows 95) when the desktop offers a file manager to
// open folders in, 0x0A03 (Windows 3.1) when it does not, so the program shows its own
// file-list viewer instead.

#include <QtGlobal>

#include <optional>

namespace brimlet::platform {

inline constexpr quint32 kVersionWindows95 = 0x5F03;
inline constexpr quint32 kVersionWindows31 = 0x0A03;

// 0x5F03 when xdg-open is on the PATH and a display (DISPLAY or WAYLAND_DISPLAY) is set,
// else 0x0A03; or the value set for testing.
quint32 GetVersion();

// Makes GetVersion return `version` (tests); nothing goes back to asking the desktop.
void SetVersionForTesting(std::optional<quint32> version);

}  // namespace brimlet::platform

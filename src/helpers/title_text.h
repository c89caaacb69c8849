#pragma once

#include <QString>
#include <QtGlobal>

namespace brimlet::helpers {

// Each character becomes the one whose 8-bit code is 255 minus its own; applying it twice
// gives the text back.
QString UnscrambleText(const QString& text);

// The product title as the program stores it, scrambled.
QString ScrambledAppTitle();

// The Windows version as a code: 30 (3.0), 31 (3.1), 95 (Windows 95) or 0, from the low
// word of a GetVersion value (low byte major, high byte minor version).
int WindowsVersionCodeOf(quint32 version);

// WindowsVersionCodeOf(GetVersion()).
int GetWindowsVersionCode();

}  // namespace brimlet::helpers

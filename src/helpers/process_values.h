#pragma once

// The few values the whole process shares, set once by the launch sequence.

#include <QString>

namespace brimlet::helpers {

struct ProcessValues {
    QString AppTitle;        // the product title: application title and window captions
    QString CrLf;            // carriage return and line feed
    int WinVersionCode = 0;  // 30, 31, 95 or 0 (see GetWindowsVersionCode)
};

ProcessValues& Process();

// The first part of every message-box title, the About button's hint and the file-list
// viewer's caption.
QString DisplayName();

// A message-box title: the display name followed by "...".
QString MessageTitle();

}  // namespace brimlet::helpers

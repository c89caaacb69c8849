#pragma once

// The check every job makes before it writes a batch file or runs the tool: no path or name
// of its command line may hold a line break or a NUL, which would cut the line and could
// make part of a path run as a program of its own.

#include <QString>

class QWidget;

namespace brimlet::catalogue {

struct CommandLinePart {
    QString what;  // "The path" or "The name"
    QString text;
};

// True when every part can go on a command line; otherwise tells the user which part
// cannot and why (a stop box) and returns false.
bool CheckCommandLineParts(std::initializer_list<CommandLinePart> parts, QWidget* parent);
bool CheckCommandLinePart(const CommandLinePart& part, QWidget* parent);

}  // namespace brimlet::catalogue

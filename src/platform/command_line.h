#pragma once

// Command lines by the Windows rules: how a line is split into a program and its arguments,
// and how one argument is quoted so that splitting gives it back unchanged.
//
// Splitting: blanks (space, tab) separate arguments; a double quote starts or ends a quoted
// run in which blanks are kept; inside a quoted run two double quotes give one literal
// quote; 2n backslashes before a quote give n backslashes and the quote takes effect,
// 2n+1 backslashes give n backslashes and a literal quote; backslashes not followed by a
// quote are kept as they are (so C:\CABS\A.CAB needs no escaping).
//
// A command line is one line: a carriage return, a line feed or a NUL in it cannot be
// written into a batch file or passed on without changing what runs (a batch file would run
// the rest as a command of its own, a program reading it would stop at the NUL), so such a
// line is never written or run (CommandLineFault).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace brimlet::platform {

// All arguments of a command line; the first is the program.
QStringList SplitCommandLine(QStringView line);

// Reads one argument starting at `pos` (leading blanks skipped) and leaves `pos` just after
// it. Nothing when only blanks are left. With `stopAtRedirect`, an unquoted '>' ends the
// argument as a blank does and is not consumed (the batch interpreter's redirections).
std::optional<QString> ReadArgument(QStringView line, qsizetype& pos, bool stopAtRedirect = false);

// The argument as it must be written: unchanged when it is not empty and holds no blank,
// tab, line break or double quote; otherwise in double quotes with inner quotes and the
// backslashes before them (and before the closing quote) escaped.
QString QuoteArgument(QStringView argument);

// The arguments quoted as needed and joined with single blanks.
QString JoinCommandLine(const QStringList& arguments);

// Why a text (a whole command line, or a path or name meant for one) cannot be used on a
// command line or a batch line: "it holds a line feed", "it holds a carriage return" or "it
// holds a NUL character" (the first of them that occurs). Nothing when it holds none.
std::optional<QString> CommandLineFault(QStringView text);

// The text with each carriage return, line feed and NUL written as <CR>, <LF> and <NUL>,
// so that a message can show such a text on one line and the user can see what is wrong.
QString ShowLineBreaks(QStringView text);

}  // namespace brimlet::platform

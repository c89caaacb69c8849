#pragma once

// The command interpreter for the program's batch files. Each line is one command: the
// program and its arguments by the Windows splitting rules, and optionally "> file" or
// ">> file" (a DOS-form path; quoted when it holds blanks), which sends the command's
// standard output to the file, replaced or appended to. Blank lines, "REM" and "::"
// comments and "ECHO OFF" / "ECHO ON" are skipped; a leading "@" is ignored. Nothing else
// has a meaning of its own ('|', '&', '%' are ordinary characters) and no shell is involved.
// A line that holds a carriage return (other than before its line feed) or a NUL is never
// run: the program writes no such line, so it can only come from a name that was cut there.
//
// Running the parsed commands is ProgramRun's work (program_run.h).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace brimlet::platform {

struct BatchCommand {
    QStringList arguments;  // the program first, as written
    QString outputFile;     // where standard output goes, as written; empty: not redirected
    bool append = false;    // ">>" rather than ">"
};

struct BatchLine {
    int number = 0;                       // 1-based line number in the file
    std::optional<BatchCommand> command;  // nothing when the line is faulty
    QString error;                        // why the line cannot be run
    bool unusable = false;                // it holds a carriage return or a NUL
};

// One line. Nothing when the line has nothing to run (blank, comment, echo control);
// otherwise a command or an error.
std::optional<BatchLine> ParseBatchLine(QStringView line);

// The lines of a batch text that have something to run (or are faulty), in order. Lines end
// in CR LF or LF; the text is UTF-8.
std::vector<BatchLine> ParseBatchText(const QByteArray& text);

// The native path of a redirection target: a DOS-form path through the drive map (relative
// names against the current directory), a path starting with '/' as it is. Empty when the
// drive is not mapped.
QString RedirectionTarget(const QString& written);

}  // namespace brimlet::platform

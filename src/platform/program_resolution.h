#pragma once

// Which native program a command line's first word stands for. Brimlet runs two things
// only, so that no part of a path and no file in a cabinet folder (downloaded data) can ever
// start a program:
//
// - EXTRACT or EXTRACT.EXE (any case, in any folder, the cabinet folder included) is the
//   project's cabinet tool, brimlet-extract: the file named by BRIMLET_EXTRACT when that is
//   set, else the one beside the running executable, else the first on the PATH.
// - BRIMRUN.BAT (any case, in any folder) is the program's own batch file, which the batch
//   interpreter reads and runs itself.
//
// Every other name, with or without a folder or an extension, is not found (code 2),
// whether or not a file of that name exists or is executable.

#include <QString>
#include <QStringView>

namespace brimlet::platform {

// WinExec's error codes (all below 32), as Windows numbers them.
inline constexpr int kExecFileNotFound = 2;
inline constexpr int kExecPathNotFound = 3;
inline constexpr int kExecAccessDenied = 5;
inline constexpr int kExecBadFormat = 11;

struct ResolvedProgram {
    enum class Kind { Native, Batch, Refused };
    Kind kind = Kind::Refused;
    QString nativePath;  // Native: the executable; Batch: the batch file
    int error = 0;       // Refused: one of the codes above
    QString errorText;   // Refused: what went wrong, naming the program
};

// True when the program's file name (after any folder) is EXTRACT or EXTRACT.EXE.
bool IsExtractProgram(QStringView program);

// True when the program's file name (after any folder) is BRIMRUN.BAT.
bool IsOwnBatchFile(QStringView program);

// The native path of brimlet-extract, or an empty string when it cannot be found. When
// BRIMLET_EXTRACT is set (not empty), that file and nothing else.
QString FindExtractTool();

// What the extraction job asks before it starts: can the cabinet tool be found?
bool ExtractToolAvailable();

// The program a command line's first word names. A batch file named without a folder, or
// with a relative DOS path, is taken against the current directory of its drive.
ResolvedProgram ResolveProgram(const QString& program);

}  // namespace brimlet::platform

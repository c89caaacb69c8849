#pragma once

// Which native program a command line's first word stands for.
//
// - EXTRACT or EXTRACT.EXE (any case, in any folder, the cabinet folder included) is the
//   project's cabinet tool, brimlet-extract: the file named by BRIMLET_EXTRACT when that is
//   set, else the one beside the running executable, else the first on the PATH.
// - A name ending in .bat is a batch file that the batch interpreter runs itself.
// - Other DOS or Windows programs (.EXE, .COM, .PIF) are refused: on this system they could
//   only be files that came out of a cabinet, and those are never run.
// - A bare name is looked up on the PATH only, never in the current folder (which may be a
//   cabinet folder); a name with a folder (DOS form, or a native path starting with '/')
//   must be an executable file.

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

// The native path of brimlet-extract, or an empty string when it cannot be found. When
// BRIMLET_EXTRACT is set (not empty), that file and nothing else.
QString FindExtractTool();

// What the extraction job asks before it starts: can the cabinet tool be found?
bool ExtractToolAvailable();

// The program a command line's first word names. Relative DOS names are taken against the
// current directory of their drive.
ResolvedProgram ResolveProgram(const QString& program);

}  // namespace brimlet::platform

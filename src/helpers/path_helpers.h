#pragma once

// Small routines on DOS-form paths ("C:\CABS\WIN95_02.CAB"): two existence tests, one that
// also tells the user, and three text operations. None changes its argument.

#include <QString>

class QWidget;

namespace brimlet::helpers {

// True when the path is an existing folder. A trailing backslash is ignored ("C:\CABS\"),
// a drive root "C:\" exists when the drive's native root does, and a bare "C:" is never an
// existing folder. Errors count as "does not exist".
bool DirectoryExists(const QString& path);

// DirectoryExists, and when false a beep and the "Directory not found:" message.
bool CheckDirectory(const QString& path, QWidget* parent = nullptr);

// True when the name is an existing normal file: not hidden, not a system file, not a
// folder; read-only files count. Names with wildcards are never found.
bool FileExists(const QString& name);

// The file name without folder and extension: C:\MY.DIR\A.CAB gives A.
QString FileBaseName(const QString& path);

// The folder part without a trailing backslash: C:\CABS\A.CAB gives C:\CABS, C:A.CAB gives C:.
QString ParentDirectory(const QString& path);

// The path with a backslash at its end.
QString AddBackslash(const QString& path);

// A DOS-form path with each folder and file name that exists spelled as it is on disk (found
// without regard to case, as every path is); names that do not exist yet are kept as given.
// The paths handed to the cabinet tool are written so, as upper case could name another
// folder where two differ only in case.
QString DiskCase(const QString& path);

}  // namespace brimlet::helpers

#pragma once

// How much a program started from this process may be given on its command line, on Linux.
//
// execve(2) takes every argument and every environment string with its terminating NUL, and
// a pointer for each, within one limit: what sysconf(_SC_ARG_MAX) reports (a quarter of the
// stack size limit, 2 MB with the usual 8 MB stack; the kernel holds it to 6 MB at most and
// 128 KB at least). The program's path is copied in twice, as argv[0] and as the file name
// to run. A single string may hold at most MAX_ARG_STRLEN bytes with its NUL (32 pages,
// 128 KB). Beyond these, the start fails with E2BIG ("Argument list too long").

#include <QStringView>

namespace brimlet::platform {

struct ArgumentLimits {
    // The bytes the arguments after the program may take together, each counted as
    // ArgumentBytes gives it.
    qsizetype total = 0;
    // The most bytes one argument may have, its NUL included.
    qsizetype perArgument = 0;
};

// What one argument after the program takes of ArgumentLimits::total: its UTF-8 bytes (as
// it is handed to the program), its NUL and its pointer.
qsizetype ArgumentBytes(QStringView argument);

// True when the argument's UTF-8 bytes and NUL fit within perArgument.
bool ArgumentFits(QStringView argument, const ArgumentLimits& limits);

// The limits from the system's figures: `argMax` as sysconf(_SC_ARG_MAX) gives it, the page
// size, and `environmentBytes`, what the environment takes (its strings with their NULs and
// their pointers). Room is kept for the program's path twice (PATH_MAX each), the pointer
// to it and a page more, so that a variable set after the limits were read does not push a
// start over them.
ArgumentLimits ArgumentLimitsFrom(long argMax, long pageSize, qsizetype environmentBytes);

// What the environment of this process takes now, as execve counts it.
qsizetype EnvironmentBytes();

// The limits for a program started now, with this process's environment.
ArgumentLimits StartArgumentLimits();

}  // namespace brimlet::platform

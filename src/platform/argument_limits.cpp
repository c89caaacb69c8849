#include "platform/argument_limits.h"

#include <QString>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares none

namespace brimlet::platform {

namespace {

// The kernel allows 32 pages at least, whatever the stack limit, and three quarters of its
// default stack (8 MB) at most (fs/exec.c); one string may have 32 pages (MAX_ARG_STRLEN).
constexpr long kPages = 32;
constexpr long kMostArgMax = 6L * 1024 * 1024;
constexpr long kDefaultPage = 4096;
constexpr qsizetype kPointer = qsizetype(sizeof(char*));

// The length of the text in UTF-8, as QString::toUtf8 writes it, counted without making the
// bytes; text with surrogates (rare in names) is converted, so that a lone one counts as
// Qt writes it.
qsizetype utf8Length(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate())
            return text.toUtf8().size();
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    return bytes;
}

}  // namespace

qsizetype ArgumentBytes(QStringView argument) {
    return utf8Length(argument) + 1 + kPointer;
}

bool ArgumentFits(QStringView argument, const ArgumentLimits& limits) {
    return utf8Length(argument) + 1 <= limits.perArgument;
}

ArgumentLimits ArgumentLimitsFrom(long argMax, long pageSize, qsizetype environmentBytes) {
    if (pageSize <= 0)
        pageSize = kDefaultPage;
    // Unknown (-1) reads as the least the kernel takes.
    argMax = std::min(std::max(argMax, kPages * pageSize), kMostArgMax);
    const qsizetype reserve = 2 * (PATH_MAX + 1) + kPointer + pageSize;
    ArgumentLimits limits;
    limits.total = std::max<qsizetype>(0, qsizetype(argMax) - environmentBytes - reserve);
    limits.perArgument = qsizetype(pageSize) * kPages;
    return limits;
}

qsizetype EnvironmentBytes() {
    qsizetype bytes = 0;
    for (char** e = environ; e && *e; ++e)
        bytes += qsizetype(std::char_traits<char>::length(*e)) + 1 + kPointer;
    return bytes;
}

ArgumentLimits StartArgumentLimits() {
    return ArgumentLimitsFrom(sysconf(_SC_ARG_MAX), sysconf(_SC_PAGESIZE), EnvironmentBytes());
}

}  // namespace brimlet::platform

/*
 * Turns errors and warnings into prefixed lines on standard error; an error also sets the flag
 * that the run functions turn into exit status 1.
 */
#include "reporter.h"

#include "write_all.h"

#include <unistd.h>

#include <string>

namespace brimlet::tool {

void Reporter::writeLine(std::string_view kind, std::string_view text) {
    std::string line = "brimlet-extract: ";
    line += kind;
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;  // one line, always
    line += '\n';
    // The line is complete before the lock is taken, so threads hold it only for the write.
    std::lock_guard guard(lock_);
    int error = 0;
    writeAll(STDERR_FILENO, line.data(), line.size(), error);  // nowhere left to say it failed
}

void Reporter::error(std::string_view text) {
    failed_ = true;
    writeLine("", text);
}

void Reporter::warning(std::string_view text) {
    writeLine("warning: ", text);
}

}  // namespace brimlet::tool

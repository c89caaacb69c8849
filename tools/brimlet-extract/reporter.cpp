#include "reporter.h"

#include <unistd.h>

#include <string>

namespace brimlet::tool {

void Reporter::writeLine(std::string_view kind, std::string_view text) {
    std::string line = "brimlet-extract: ";
    line += kind;
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;  // one line, always
    line += '\n';
    std::lock_guard guard(lock_);
    size_t done = 0;
    while (done < line.size()) {
        ssize_t w = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (w <= 0)
            break;
        done += size_t(w);
    }
}

void Reporter::error(std::string_view text) {
    failed_ = true;
    writeLine("", text);
}

void Reporter::warning(std::string_view text) {
    writeLine("warning: ", text);
}

}  // namespace brimlet::tool

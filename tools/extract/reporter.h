#pragma once

// Messages on standard error, one line each ("brimlet-extract: NAME: text"), and the
// failure that decides the exit status.

#include <string_view>

namespace brimlet::extract {

class Reporter {
public:
    void error(std::string_view text);
    void warning(std::string_view text);
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

}  // namespace brimlet::extract

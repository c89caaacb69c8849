#pragma once

// Messages on standard error, one line each ("brimlet-extract: NAME: text"), and the
// failure that decides the exit status. Safe to use from several threads.

#include <atomic>
#include <mutex>
#include <string_view>

namespace brimlet::tool {

class Reporter {
public:
    void error(std::string_view text);
    void warning(std::string_view text);
    bool failed() const { return failed_; }

private:
    void writeLine(std::string_view kind, std::string_view text);

    std::atomic<bool> failed_ = false;
    std::mutex lock_;
};

}  // namespace brimlet::tool

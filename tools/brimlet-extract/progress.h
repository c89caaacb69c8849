#pragma once

// The progress lines of an extraction ("Extracting NAME", "Extracted NAME") on standard
// output, each written when it happens, so that a caller reading a pipe sees them at once and
// a run that is killed has lost none of the files it put in place. Lines that happen together
// (the files a writer names in one turn) go out in one write().

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace brimlet::tool {

class ProgressOut {
public:
    explicit ProgressOut(int fd) : fd_(fd) {}
    // Writes whole lines; threads' writes do not mix.
    void write(std::string_view lines);
    bool failed() const { return failed_; }

private:
    int fd_;
    std::mutex lock_;
    std::atomic<bool> failed_ = false;
};

// The lines of one thread that are not written yet.
class ProgressLines {
public:
    explicit ProgressLines(ProgressOut& out) : out_(&out) {}
    ~ProgressLines() { send(); }
    ProgressLines(const ProgressLines&) = delete;
    ProgressLines& operator=(const ProgressLines&) = delete;
    ProgressLines(ProgressLines&&) = delete;
    ProgressLines& operator=(ProgressLines&&) = delete;

    void add(std::string_view what, std::string_view name);
    void send();
    bool empty() const { return text_.empty(); }

private:
    ProgressOut* out_;
    std::string text_;
};

}  // namespace brimlet::tool

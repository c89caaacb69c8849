/*
 * Gathers a thread's lines as text and writes each batch under a lock; after one failed write,
 * later batches are dropped.
 */
#include "progress.h"

#include "write_all.h"

#include <unistd.h>

#include <cerrno>

namespace brimlet::tool {

void ProgressOut::write(std::string_view lines) {
    std::lock_guard hold(lock_);
    int error = 0;
    if (!failed_ && !writeAll(fd_, lines.data(), lines.size(), error))
        failed_ = true;
}

void ProgressLines::add(std::string_view what, std::string_view name) {
    text_ += what;
    text_ += name;
    text_ += '\n';
}

void ProgressLines::send() {
    if (text_.empty())
        return;
    out_->write(text_);
    // Keeps the destructor's send() from repeating these lines.
    text_.clear();
}

}  // namespace brimlet::tool

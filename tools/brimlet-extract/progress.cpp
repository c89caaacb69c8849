#include "progress.h"

#include <unistd.h>

#include <cerrno>

namespace brimlet::tool {

void ProgressOut::write(std::string_view lines) {
    std::lock_guard hold(lock_);
    while (!lines.empty() && !failed_) {
        const ssize_t w = ::write(fd_, lines.data(), lines.size());
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            failed_ = true;
            break;
        }
        lines.remove_prefix(size_t(w));
    }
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
    text_.clear();
}

}  // namespace brimlet::tool

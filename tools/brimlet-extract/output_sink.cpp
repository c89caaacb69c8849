// OutputSink: the buffered writer that extracted files go through (declared in mspack_io.h,
// where the I/O table hands it to libmspack as an output file).
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "mspack_io.h"
#include "write_all.h"

namespace brimlet::tool {

// The second buffer and the thread that writes it. `busy` hands over ownership: while it is set,
// buffer, size and fd belong to the thread, and the sink waits for it to clear before touching
// them.
struct OutputSink::Background {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> buffer;
    size_t size = 0;
    int fd = -1;
    bool busy = false;
    bool stop = false;
    int error = 0;
    std::jthread thread;  // last: it ends before the members it uses

    explicit Background(size_t bufferSize) : buffer(bufferSize) {
        thread = std::jthread([this] { serve(); });
    }
    // serve() tests `busy` before `stop`, so a buffer already handed over is still written before
    // the thread is joined.
    ~Background() {
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        changed.notify_all();
    }
    void serve() {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return busy || stop; });
            if (!busy)
                return;
            int err = 0;
            // The write runs unlocked, so the sink can take the lock to wait while it goes on.
            guard.unlock();
            writeAll(fd, buffer.data(), size, err);
            guard.lock();
            if (err && !error)
                error = err;
            busy = false;
            changed.notify_all();
        }
    }
};

OutputSink::OutputSink(size_t bufferSize) : bufferSize_(bufferSize) {}
OutputSink::OutputSink(OutputSink&&) noexcept = default;
OutputSink::~OutputSink() = default;

// Waits until the thread is idle and moves its error into error_, keeping an earlier one. False
// when the sink has failed.
bool OutputSink::waitBackground() {
    if (!bg_)
        return true;
    std::unique_lock guard(bg_->lock);
    bg_->changed.wait(guard, [&] { return !bg_->busy; });
    if (bg_->error && !error_)
        error_ = bg_->error;
    bg_->error = 0;
    return error_ == 0;
}

// Swaps the full buffer for the thread's idle one, so the caller goes on filling while the other
// is written. At most one buffer is in flight, which keeps the bytes in order.
bool OutputSink::pushFull() {
    if (!bg_)
        bg_ = std::make_unique<Background>(buffer_.size());
    if (!waitBackground())
        return false;
    {
        std::lock_guard guard(bg_->lock);
        std::swap(buffer_, bg_->buffer);
        bg_->size = used_;
        bg_->fd = fd_;
        bg_->busy = true;
    }
    bg_->changed.notify_all();
    used_ = 0;
    return true;
}

void OutputSink::abandon() {
    waitBackground();  // no write may reach a descriptor after its file is given up
    used_ = 0;
}

void OutputSink::reset(int fd) {
    // Must come before error_ is cleared below, or a late error of the last file would be charged
    // to the new one.
    waitBackground();
    // Allocated on first use: a thread that only fills memory for the write queue needs none.
    if (buffer_.size() != bufferSize_)
        buffer_.resize(bufferSize_);
    fd_ = fd;
    memory_ = nullptr;
    used_ = 0;
    error_ = 0;
}

void OutputSink::resetToMemory(std::string* out) {
    waitBackground();
    fd_ = -1;
    memory_ = out;
    used_ = 0;
    error_ = 0;
}

bool OutputSink::write(const void* data, size_t n) {
    if (error_)
        return false;
    const char* p = static_cast<const char*>(data);
    if (memory_) {
        memory_->append(p, n);
        return true;
    }
    if (used_ + n > buffer_.size()) {
        // Data as large as the buffer goes straight to the descriptor, so what came before it must
        // be written out first: flush() does that, while pushFull() would leave it in flight.
        if (!(background_ && n < buffer_.size() ? pushFull() : flush()))
            return false;
        if (n >= buffer_.size())
            return writeAll(fd_, p, n, error_);
    }
    std::memcpy(buffer_.data() + used_, p, n);
    used_ += n;
    return true;
}

// Lends room for n bytes to fill in place; keep() then says how many count. Null after an error,
// or when n is larger than the buffer.
char* OutputSink::space(size_t n) {
    if (error_)
        return nullptr;
    if (memory_) {
        const size_t at = memory_->size();
        memory_->resize(at + n);
        spaceAt_ = at;
        return memory_->data() + at;
    }
    if (n > buffer_.size())
        return nullptr;
    if (used_ + n > buffer_.size() && !(background_ ? pushFull() : flush()))
        return nullptr;
    return buffer_.data() + used_;
}

void OutputSink::keep(size_t used) {
    if (memory_) {
        // Cuts off the part not filled: with 100 bytes held, space(64) grows the string to 164 and
        // keep(10) leaves 110.
        memory_->resize(spaceAt_ + used);
        return;
    }
    used_ += used;
}

bool OutputSink::flush() {
    // The buffer in flight holds earlier bytes, so it has to finish before the rest is written
    // here.
    if (!waitBackground())
        return false;
    if (error_)
        return false;
    if (memory_)
        return true;
    bool ok = writeAll(fd_, buffer_.data(), used_, error_);
    used_ = 0;
    return ok;
}

}  // namespace brimlet::tool

#pragma once

// A bounded queue of tasks and the threads that carry them out. Extraction uses it to
// create and write small finished files while the decompressors go on: on a folder of many
// small files the file system work, not the decompression, takes most of the time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brimlet::tool {

template <typename Task>
class WorkQueue {
public:
    // `handle` runs on the queue's threads; at most `maxBytes` of tasks wait at a time.
    WorkQueue(size_t threads, size_t maxBytes, std::function<void(Task&)> handle)
        : handle_(std::move(handle)), maxBytes_(maxBytes) {
        for (size_t i = 0; i < threads; ++i)
            threads_.emplace_back([this] { serve(); });
    }
    // Carries out every queued task, then ends the threads.
    ~WorkQueue() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        threads_.clear();
    }
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Queues a task of `bytes` bytes, waiting while the queue is full.
    void push(Task task, size_t bytes) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return bytes_ == 0 || bytes_ + bytes <= maxBytes_; });
        bytes_ += bytes;
        tasks_.emplace_back(std::move(task), bytes);
        lock.unlock();
        ready_.notify_one();
    }

private:
    void serve() {
        for (;;) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            auto [task, bytes] = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            handle_(task);
            lock.lock();
            bytes_ -= bytes;
            lock.unlock();
            // One waiter at a time: waking every producer for each file written costs more
            // than the writing. Every task written wakes one, so none waits for ever.
            room_.notify_one();
        }
    }

    std::function<void(Task&)> handle_;
    const size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::pair<Task, size_t>> tasks_;
    size_t bytes_ = 0;
    bool closing_ = false;
    std::vector<std::jthread> threads_;  // last: ends before the members it uses
};

}  // namespace brimlet::tool

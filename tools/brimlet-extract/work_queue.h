#pragma once

// A bounded queue of tasks and the threads that carry them out. Extraction uses it to
// create and write small finished files while the decompressors go on: on a folder of many
// small files the file system work, not the decompression, takes most of the time.
//
// Each task carries a key (the folder its files go to). A thread that comes free takes the
// oldest task whose key no other thread is working on, and only when there is none the
// oldest task: threads adding names to one folder wait for each other in the kernel, where
// the waiting spins and costs more CPU than the work.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
    // `handle` runs on the queue's threads; at most `maxBytes` of tasks and at most `maxTasks`
    // tasks wait at a time.
    WorkQueue(size_t threads, size_t maxBytes, std::function<void(Task&)> handle,
              size_t maxTasks = SIZE_MAX)
        : handle_(std::move(handle)), maxBytes_(maxBytes), maxTasks_(maxTasks) {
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
    void push(Task task, size_t bytes, const void* key) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
            return (bytes_ == 0 || bytes_ + bytes <= maxBytes_) && tasks_.size() < maxTasks_;
        });
        bytes_ += bytes;
        tasks_.push_back(Entry{std::move(task), bytes, key});
        // A task of a busy key wakes no one: the thread on that key takes it when done, unless
        // a thread that takes another task first sees it waiting and wakes a second one.
        const bool free = !isBusy(key);
        lock.unlock();
        if (free)
            ready_.notify_one();
    }

private:
    struct Entry {
        Task task;
        size_t bytes;
        const void* key;
    };

    bool isBusy(const void* key) const {
        return std::find(busy_.begin(), busy_.end(), key) != busy_.end();
    }
    // The oldest task whose key no thread is working on, else the oldest; tasks_ is not empty.
    typename std::deque<Entry>::iterator nextTask() {
        auto it = std::find_if(tasks_.begin(), tasks_.end(),
                               [&](const Entry& e) { return !isBusy(e.key); });
        return it != tasks_.end() ? it : tasks_.begin();
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A thread waits only on an empty queue: it takes any task there is.
            ready_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            auto it = nextTask();
            Entry entry = std::move(*it);
            tasks_.erase(it);
            busy_.push_back(entry.key);
            if (!tasks_.empty())
                ready_.notify_one();  // more work that another thread may take
            lock.unlock();
            handle_(entry.task);
            lock.lock();
            bytes_ -= entry.bytes;
            busy_.erase(std::find(busy_.begin(), busy_.end(), entry.key));
            // One waiter at a time: every task written wakes one, so none waits for ever.
            room_.notify_one();
        }
    }

    std::function<void(Task&)> handle_;
    const size_t maxBytes_;
    const size_t maxTasks_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Entry> tasks_;
    std::vector<const void*> busy_;  // keys being carried out, one per busy thread
    size_t bytes_ = 0;
    bool closing_ = false;
    std::vector<std::jthread> threads_;  // last: ends before the members it uses
};

}  // namespace brimlet::tool

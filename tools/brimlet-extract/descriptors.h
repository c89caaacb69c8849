#pragma once

// How many files and folders an extraction keeps open at once, within the descriptor limit
// (RLIMIT_NOFILE): fewer threads, writers, files per naming turn and cached folders where the
// limit is low, so that the result does not depend on it.

#include <cstddef>

namespace brimlet::tool {

struct DescriptorPlan {
    size_t threads = 1;        // decompressing threads: a cabinet, its MSZIP reader, a file
    size_t writers = 0;        // threads of the write queue (0: no queue)
    size_t turn = 1;           // files a writer has open before it names them
    size_t folderCache = 1;    // folders kept open for the next file
    size_t queuedBatches = 1;  // batches waiting in the write queue, each holding its folder
    size_t needed() const;     // descriptors this plan may have open at once
};

// The plan for `available` descriptors, given the threads and writers wanted.
DescriptorPlan planDescriptors(size_t available, size_t threads, size_t writers);

// The descriptors this process may still open: its limit less those open now.
size_t descriptorsAvailable();

}  // namespace brimlet::tool

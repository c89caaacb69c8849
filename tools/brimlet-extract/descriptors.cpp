#include "descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace brimlet::tool {

namespace {

constexpr size_t kSpare = 4;        // the cgroup file, a folder being cleaned, ...
constexpr size_t kPerThread = 5;    // cabinet, MSZIP reader, file, its folder, a batch's folder
constexpr size_t kTurnMax = 32;     // files named in one turn at most
constexpr size_t kFoldersMax = 64;  // cached folders at most
constexpr size_t kBatchesMax = 64;  // queued batches at most

}  // namespace

size_t DescriptorPlan::needed() const {
    return kSpare + threads * kPerThread + folderCache + queuedBatches + writers * (turn + 1);
}

DescriptorPlan planDescriptors(size_t available, size_t threads, size_t writers) {
    DescriptorPlan plan;
    plan.threads = std::max<size_t>(1, threads);
    plan.writers = writers;
    plan.turn = kTurnMax;
    plan.folderCache = kFoldersMax;
    plan.queuedBatches = kBatchesMax;
    if (plan.needed() <= available)
        return plan;
    // Short of descriptors: a thread for every 16 of them, a sixth each for cached folders and
    // queued batches, and what is left to the writers' turns (a writer only for 10 or more).
    plan.threads = std::clamp<size_t>(available / 16, 1, plan.threads);
    const size_t fixed = kSpare + plan.threads * kPerThread;
    size_t rest = available > fixed ? available - fixed : 0;
    plan.folderCache = std::clamp<size_t>(rest / 6, 1, kFoldersMax);
    plan.queuedBatches = std::clamp<size_t>(rest / 6, 1, kBatchesMax);
    rest -= std::min(rest, plan.folderCache + plan.queuedBatches);
    plan.writers = std::min(writers, rest / 10);
    plan.turn = plan.writers ? std::clamp<size_t>(rest / plan.writers - 1, 1, kTurnMax) : 1;
    return plan;
}

size_t descriptorsAvailable() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    size_t open = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++open;
        ::closedir(d);
        open -= std::min<size_t>(open, 3);  // ".", ".." and the listing's own descriptor
    } else {
        open = 16;  // a guess on the safe side
    }
    return lim.rlim_cur > open ? size_t(lim.rlim_cur) - open : 0;
}

}  // namespace brimlet::tool

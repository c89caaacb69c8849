#include "platform/memory_use.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace brimlet::platform {

void GiveLargeBlocksBack() {
    // A fixed threshold also ends glibc's moving of it.
    constexpr int kThreshold = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
}

void PreferLargePages(const void* data, std::size_t bytes) {
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    if (bytes < kLargePage)
        return;
    // The whole pages inside the block: the hint covers memory of this block only.
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto* start = static_cast<const char*>(data);
    const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
    const std::size_t length = (bytes - skip) / page * page;
    if (length > 0)
        madvise(const_cast<char*>(start + skip), length, MADV_HUGEPAGE);
}

}  // namespace brimlet::platform

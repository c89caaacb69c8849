#include "platform/memory_use.h"

#include <malloc.h>

namespace brimlet::platform {

void GiveLargeBlocksBack() {
    // A fixed threshold also ends glibc's moving of it.
    constexpr int kThreshold = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
}

}  // namespace brimlet::platform

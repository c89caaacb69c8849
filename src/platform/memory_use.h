#pragma once

// How the process takes memory from the system and gives it back.

#include <cstddef>

namespace brimlet::platform {

// Large blocks (a list file's text, a catalogue's rows, the sort's buffers, a million rows
// each) are mapped on their own and given back to the system when freed. glibc otherwise
// raises its mapping threshold after the first such block is freed, and later blocks of up
// to 32 MB come from the heap, which keeps the memory of an old catalogue after a new one
// has been read. Called once at the start, before any window.
void GiveLargeBlocksBack();

// Asks the system to back the block with large pages (2 MB on x86-64) where it can. A block
// of many megabytes written once from one end to the other, as a catalogue's rows are,
// otherwise costs a page fault every 4 KB. Only a hint: where the system has none to give,
// nothing changes.
void PreferLargePages(const void* data, std::size_t bytes);

}  // namespace brimlet::platform

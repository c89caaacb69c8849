#pragma once

// How the process takes memory from the system and gives it back.

namespace brimlet::platform {

// Large blocks (a list file's text, a catalogue's rows, the sort's buffers, a million rows
// each) are mapped on their own and given back to the system when freed. glibc otherwise
// raises its mapping threshold after the first such block is freed, and later blocks of up
// to 32 MB come from the heap, which keeps the memory of an old catalogue after a new one
// has been read. Called once at the start, before any window.
void GiveLargeBlocksBack();

}  // namespace brimlet::platform

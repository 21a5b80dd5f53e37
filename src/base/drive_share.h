// The disc's one drive, shared between the reads that the user waits for (a search loading its
// data, a file checked before it is opened) and the verification's background reads: on a CD the
// two would pull the head back and forth and make both slow. While a foreground read is under
// way, a background reader waits before its next block.
//
// The count of foreground reads is process-wide, like the verification's result; every holder
// of a ForegroundRead ends it without waiting on a background reader, so a wait always ends.
#pragma once

#include <cstddef>

// Marks a foreground read for its lifetime. Any thread.
class ForegroundRead {
 public:
  ForegroundRead();
  ~ForegroundRead();
  ForegroundRead(const ForegroundRead&) = delete;
  ForegroundRead& operator=(const ForegroundRead&) = delete;
};

// Returns once no foreground read is under way (at once when none is). For background readers,
// before each block they read.
void GiveWayToForegroundReads();

// How many threads wait in GiveWayToForegroundReads now (for tests).
std::size_t BackgroundReadersWaiting();

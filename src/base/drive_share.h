// The disc's one drive, shared between the reads that the user waits for (a search loading its
// data, a file checked before it is opened) and the verification's background reads: on a CD the
// two would pull the head back and forth and make both slow. While a foreground read is under
// way, a background reader waits before its next block; but not while the only foreground reads
// are whole reads of the very file it reads, since what either brings in serves both.
//
// The foreground reads are counted process-wide, like the verification's result; every holder of
// a ForegroundRead ends it without waiting on a background reader, so a wait always ends.
#pragma once

#include <cstddef>
#include <filesystem>

// Marks a foreground read for its lifetime. Any thread.
class ForegroundRead {
 public:
  ForegroundRead();
  // A read of the whole file at path, from its start to its end.
  explicit ForegroundRead(std::filesystem::path whole_file);
  ~ForegroundRead();
  ForegroundRead(const ForegroundRead&) = delete;
  ForegroundRead& operator=(const ForegroundRead&) = delete;

 private:
  std::filesystem::path whole_file_;
};

// Returns once no foreground read is under way but whole reads of `file` (at once when there is
// none). For background readers, before each block they read of file.
void GiveWayToForegroundReads(const std::filesystem::path& file = {});

// How many threads wait in GiveWayToForegroundReads now (for tests).
std::size_t BackgroundReadersWaiting();

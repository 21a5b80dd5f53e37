// Memory for data read from a file in one go (the search indexes, the blocks of them a search
// reads). A fresh process that reads megabytes into new memory spends more time having the system
// fault in and clear small pages than on the read itself; a large buffer therefore comes from the
// system in large pages where it offers them, and nothing in it is cleared beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Gives a buffer back: to the system when it was mapped (mapped bytes), else to the heap.
struct ReleaseReadBuffer {
  std::size_t mapped = 0;
  void operator()(std::uint8_t* bytes) const noexcept;
};
using ReadBuffer = std::unique_ptr<std::uint8_t[], ReleaseReadBuffer>;

// A buffer of at least size bytes, not cleared. Throws std::bad_alloc when there is no memory.
ReadBuffer AllocateReadBuffer(std::size_t size);

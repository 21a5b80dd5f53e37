#include "base/read_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {
// Buffers from this size on are mapped on their own, aligned to the large page size, and marked
// for large pages.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
}  // namespace

void ReleaseReadBuffer::operator()(std::uint8_t* bytes) const noexcept {
  if (mapped != 0) ::munmap(bytes, mapped);
  else delete[] bytes;
}

ReadBuffer AllocateReadBuffer(std::size_t size) {
  if (size < kMappedFrom) return ReadBuffer(new std::uint8_t[size == 0 ? 1 : size]);
  const std::size_t length = (size + kLargePage - 1) / kLargePage * kLargePage;
  void* const area = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  // The aligned part kept, the rest given back.
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned != start) ::munmap(area, aligned - start);
  if (const std::size_t tail = start + length + kLargePage - (aligned + length); tail != 0)
    ::munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
  return ReadBuffer(reinterpret_cast<std::uint8_t*>(aligned), ReleaseReadBuffer{length});
}

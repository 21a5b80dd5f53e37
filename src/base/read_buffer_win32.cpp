#include "base/read_buffer.h"

// Large pages need a right that a reader's account does not hold: the heap serves every buffer.
void ReleaseReadBuffer::operator()(std::uint8_t* bytes) const noexcept { delete[] bytes; }

ReadBuffer AllocateReadBuffer(std::size_t size) { return ReadBuffer(new std::uint8_t[size == 0 ? 1 : size]); }

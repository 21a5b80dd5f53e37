// A DMap record whose keys and values are all wide strings, read in place from the bytes of an
// object stream: the form in which the disc's full-text and title indexes are written. Reading
// it so makes no atom per pair and copies no text; a record of any other form is left to the
// object stream reader (ReadObjectBytes), which makes what it holds or fails with its error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_order.h"

struct WideMapPairs {
  std::size_t offset;  // of the first pair's key atom
  std::size_t count;
};

// Where the pairs begin and how many there are, when the bytes begin with the record of a DMap
// whose class parts are read as the container registrations read them (the map part in version
// 1, so that the pairs follow). None for any other record, and when the registrations are not
// those of the containers.
std::optional<WideMapPairs> WideMapRecordPairs(std::span<const std::uint8_t> bytes);

// Reads the pairs that begin at `offset`, at most `count` of them, calling pair(key, value) with
// their UTF-16LE bytes until it returns false. Returns true when all were read and accepted;
// false when a pair is of another form (a key or value that is not a wide-string atom of an even,
// non-negative byte length, or one cut short) or was refused. `offset` is left at the first pair
// not read or refused.
template <class Pair>
bool ReadWideMapPairs(std::span<const std::uint8_t> bytes, std::size_t& offset, std::size_t count, Pair&& pair) {
  const std::uint8_t* at = bytes.data() + offset;
  const std::uint8_t* const end = bytes.data() + bytes.size();
  constexpr std::uint8_t kWideStringTag = 15;
  constexpr std::ptrdiff_t kPrefetchAhead = 2048;
  auto text = [&](std::span<const std::uint8_t>& out) {
    if (end - at < 6 || at[0] != kWideStringTag || at[1] != 0) return false;
    const std::uint32_t n = byte_order::GetU32(at + 2);
    if ((n & 0x80000001u) != 0) return false;  // negative or odd
    at += 6;
    if (static_cast<std::size_t>(end - at) < n) return false;
    out = {at, n};
    at += n;
    return true;
  };
  for (std::size_t i = 0; i < count; ++i) {
#if defined(__GNUC__) || defined(__clang__)
    // The walk jumps from atom to atom through memory that is read for the first time; asking
    // for the bytes some records ahead keeps it from waiting on each record in turn.
    if (end - at > kPrefetchAhead) __builtin_prefetch(at + kPrefetchAhead);
#endif
    const std::uint8_t* const start = at;
    std::span<const std::uint8_t> key, value;
    if (!text(key) || !text(value) || !pair(key, value)) {
      offset = static_cast<std::size_t>(start - bytes.data());
      return false;
    }
  }
  offset = static_cast<std::size_t>(at - bytes.data());
  return true;
}

// Calls pair(key, value) with the UTF-16LE bytes of every pair of such a record, in stream
// order, until pair returns false. Returns false at once when the record is of another form:
// not a DMap as above, a key or value that is not a wide-string atom of an even, non-negative
// byte length, or a record cut short; true when every pair was passed and accepted.
template <class Pair>
bool ReadWideMapRecord(std::span<const std::uint8_t> bytes, Pair&& pair) {
  const std::optional<WideMapPairs> pairs = WideMapRecordPairs(bytes);
  if (!pairs) return false;
  std::size_t offset = pairs->offset;
  return ReadWideMapPairs(bytes, offset, pairs->count, pair);
}

// The first offset from `from` on, before `to`, at which `chain` pairs of wide strings follow one
// another; none when there is none. For splitting a walk over a large record: where a pair begins
// cannot be told from the bytes alone, so a walk from the offset found counts only once a walk
// from the record's start has arrived there.
std::optional<std::size_t> FindWideMapPairs(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
                                            std::size_t chain);

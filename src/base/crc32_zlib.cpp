/*
 * Runs zlib's crc32 over the bytes in pieces, since its length parameter is narrower than size_t
 * on 64-bit systems.
 */
#include "base/crc32.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  uLong value = crc;
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), UINT_MAX);
    value = crc32(value, bytes.data(), static_cast<uInt>(n));
    bytes = bytes.subspan(n);
  }
  return static_cast<std::uint32_t>(value);
}

#include "base/crc32.h"

#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>
#include <vector>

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

std::uint32_t Crc32InParts(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kPartFrom = std::size_t{1} << 20, kPart = std::size_t{512} << 10;
  constexpr std::size_t kMostParts = 4;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = bytes.size() < kPartFrom ? 1 : std::min({kMostParts, cores, bytes.size() / kPart});
  if (parts <= 1) return Crc32(bytes);
  const std::size_t size = bytes.size() / parts;
  std::uint32_t crcs[kMostParts] = {};
  std::vector<std::thread> threads;
  threads.reserve(parts - 1);
  try {
    for (std::size_t p = 1; p < parts; ++p)
      threads.emplace_back([&, p] { crcs[p] = Crc32(bytes.subspan(p * size, p + 1 == parts ? std::dynamic_extent : size)); });
  } catch (const std::system_error&) {
    // No thread to be had: the parts not given to one are computed here.
  }
  crcs[0] = Crc32(bytes.first(size));
  for (std::size_t p = threads.size() + 1; p < parts; ++p)
    crcs[p] = Crc32(bytes.subspan(p * size, p + 1 == parts ? std::dynamic_extent : size));
  for (std::thread& t : threads) t.join();
  uLong crc = crcs[0];
  for (std::size_t p = 1; p < parts; ++p) {
    const std::size_t length = p + 1 == parts ? bytes.size() - p * size : size;
    crc = crc32_combine(crc, crcs[p], static_cast<z_off_t>(length));
  }
  return static_cast<std::uint32_t>(crc);
}

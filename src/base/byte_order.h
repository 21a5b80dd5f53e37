// Little-endian integers in byte buffers, least significant byte first: the order of the disc's
// files and of the debug log's wire, whatever the order of the host.
#pragma once

#include <cstdint>

namespace byte_order {

// Writes the low `bytes` bytes (at most 8) of value at `at`.
constexpr void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads `bytes` bytes (at most 8) at `at` as an unsigned number.
constexpr std::uint64_t GetLittleEndian(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
  return value;
}

constexpr void PutU16(std::uint8_t* at, std::uint16_t value) { PutLittleEndian(at, value, 2); }
constexpr void PutU32(std::uint8_t* at, std::uint32_t value) { PutLittleEndian(at, value, 4); }
constexpr void PutU64(std::uint8_t* at, std::uint64_t value) { PutLittleEndian(at, value, 8); }

constexpr std::uint16_t GetU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(GetLittleEndian(at, 2));
}
constexpr std::uint32_t GetU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(GetLittleEndian(at, 4));
}
constexpr std::uint64_t GetU64(const std::uint8_t* at) { return GetLittleEndian(at, 8); }

}  // namespace byte_order

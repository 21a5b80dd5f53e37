// CRC-32 (the polynomial of ZIP and PNG), for cheap checks of data against damage.
#pragma once

#include <cstdint>
#include <span>

// The CRC-32 of bytes, going on from the CRC of the bytes before them (0 for none).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

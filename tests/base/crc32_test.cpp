// CRC-32: the check value of the standard, and a CRC carried on over pieces.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/crc32.h"

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, GivesTheStandardValuesAndGoesOnOverPieces) {
  EXPECT_EQ(Crc32(Bytes("")), 0u);
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(Bytes("6789"), Crc32(Bytes("12345"))), 0xCBF43926u);
}

TEST(Crc32, InPartsGivesTheSameValue) {
  std::string bytes(5 * (1 << 20) + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
  // Below, at and above the size from which parts are made, and sizes the parts do not divide.
  for (const std::size_t size : {std::size_t{0}, std::size_t{9}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1,
                                 (std::size_t{3} << 20) - 5, bytes.size()}) {
    const std::string_view part = std::string_view(bytes).substr(0, size);
    EXPECT_EQ(Crc32InParts(Bytes(part)), Crc32(Bytes(part))) << size;
  }
}

}  // namespace

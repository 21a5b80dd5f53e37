// The traditional PKWARE stream cipher of ZIP archives: three keys set from the password and
// advanced by each plaintext byte. The registry archive's entries are encrypted with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class TraditionalZipCipher {
 public:
  explicit TraditionalZipCipher(std::string_view password);

  void Decrypt(std::span<std::uint8_t> bytes);
  void Encrypt(std::span<std::uint8_t> bytes);

 private:
  std::uint8_t KeyStreamByte() const;
  void Update(std::uint8_t plain);

  std::array<std::uint32_t, 3> keys_ = {0x12345678, 0x23456789, 0x34567890};
};

/*
 * XORs each byte with a key-stream byte taken from the third key, then advances all three keys by
 * the plaintext, so the bytes of one stream must pass through one object in order, in a single
 * call or split over several.
 */
#include "base/zip_cipher.h"

#include <zlib.h>

namespace {

// One step of the CRC-32 register as the cipher uses it: no inversion before or after.
std::uint32_t Crc(std::uint32_t value, std::uint8_t byte) {
  static const z_crc_t* const table = get_crc_table();
  return static_cast<std::uint32_t>(table[(value ^ byte) & 0xff]) ^ (value >> 8);
}

}  // namespace

TraditionalZipCipher::TraditionalZipCipher(std::string_view password) {
  for (char c : password) Update(static_cast<std::uint8_t>(c));
}

std::uint8_t TraditionalZipCipher::KeyStreamByte() const {
  // The mask keeps t below 65536, so the product below fits in 32 unsigned bits.
  const std::uint32_t t = (keys_[2] | 2) & 0xffff;
  return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

void TraditionalZipCipher::Update(std::uint8_t plain) {
  keys_[0] = Crc(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
  keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

void TraditionalZipCipher::Decrypt(std::span<std::uint8_t> bytes) {
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(byte ^ KeyStreamByte());
    Update(byte);
  }
}

void TraditionalZipCipher::Encrypt(std::span<std::uint8_t> bytes) {
  for (std::uint8_t& byte : bytes) {
    // Kept because the XOR overwrites the byte in place, while the keys must advance by the
    // plaintext for Decrypt to stay in step.
    const std::uint8_t plain = byte;
    byte = static_cast<std::uint8_t>(plain ^ KeyStreamByte());
    Update(plain);
  }
}

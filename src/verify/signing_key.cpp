/*
 * Turns the build's hexadecimal key into byte numbers and compares keys by value. All numbers run
 * least significant byte first, and TrimNumber drops zero bytes at the top so that equal values
 * have equal vectors.
 */
#include "verify/signing_key.h"

#include <string_view>

#include "build_settings.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A hexadecimal number, most significant digit first, as bytes least significant first.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Pairs digits from the right, so an odd count leaves the first digit alone with a high half of
  // 0: "10001" gives 01, 00, 01.
  for (std::size_t end = hex.size(); end > 0; end = end >= 2 ? end - 2 : 0) {
    const int low = HexDigit(hex[end - 1]);
    const int high = end >= 2 ? HexDigit(hex[end - 2]) : 0;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return TrimNumber(std::move(bytes));
}

}  // namespace

std::vector<std::uint8_t> TrimNumber(std::vector<std::uint8_t> little_endian) {
  while (!little_endian.empty() && little_endian.back() == 0) little_endian.pop_back();
  return little_endian;
}

const RsaPublicKey& TrustedSigningKey() {
  // Converted once, on the first call; later calls return the same object.
  static const RsaPublicKey key{FromHex(build_settings::TrustedKeyModulusHex),
                                FromHex(build_settings::TrustedKeyExponentHex)};
  return key;
}

bool SameKey(const RsaPublicKey& a, const RsaPublicKey& b) {
  const std::vector<std::uint8_t> modulus = TrimNumber(a.modulus);
  return !modulus.empty() && modulus == TrimNumber(b.modulus) && TrimNumber(a.exponent) == TrimNumber(b.exponent);
}

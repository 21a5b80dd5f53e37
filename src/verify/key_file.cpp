/*
 * Reads and writes the enciphered key file in two layers. The outer layer runs a
 * passphrase-derived XOR transform over 8-byte blocks and keeps the number of data bytes of the
 * last block in that block's final byte. The inner layer is a tagged sequence of modulus and
 * exponent. Loading checks the last block before it reads the rest, then deciphers and parses;
 * writing encodes, enciphers and replaces the file. Buffers that held the deciphered key during
 * loading are wiped on every way out.
 */
#include "verify/key_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>


#include "base/byte_order.h"
#include "base/crypto.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "verify/file_digest.h"

namespace {

// The fractional hexadecimal digits of pi, the first 18 words.
constexpr std::array<std::uint32_t, 18> kInitialP = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0,
    0x082EFA98, 0xEC4E6C89, 0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C,
    0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B};

constexpr std::size_t kBlock = 8;

using byte_order::GetU32;
using byte_order::PutU32;

[[noreturn]] void InvalidFileFormat() { throw Error("Invalid file format"); }
[[noreturn]] void InvalidAsymmetricKey() { throw Error("Invalid Asymmetric Key"); }

// Reads the elements of the key layer.
class KeyLayerReader {
 public:
  explicit KeyLayerReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The tag number of the next element (low five bits of its tag byte).
  unsigned Tag() { return Byte() & 0x1F; }

  // A first byte below 128 is the length itself; otherwise its excess over 128 counts the
  // big-endian length bytes that follow. 82 01 05 (hexadecimal) gives 0x0105 = 261.
  std::size_t Length() {
    const std::uint8_t first = Byte();
    if (first < 128) return first;
    std::size_t length = 0;
    for (unsigned k = first - 128; k > 0; --k) {
      const std::uint8_t next = Byte();
      // Saturates: a length this large is beyond any data, which the integers reject.
      length = length > (SIZE_MAX >> 8) ? SIZE_MAX : (length << 8 | next);
    }
    return length;
  }

  std::vector<std::uint8_t> Integer() {
    if (Tag() != 2) InvalidAsymmetricKey();
    const std::size_t length = Length();
    // Compared with the bytes left instead of adding to pos_, which could overflow with a
    // saturated length. pos_ never exceeds the size, so the subtraction cannot wrap.
    if (length > bytes_.size() - pos_) InvalidAsymmetricKey();
    const std::uint8_t* content = bytes_.data() + pos_;
    pos_ += length;
    // Drops one leading zero byte before a byte above 128: the content 00 C8 is returned as C8.
    // AppendInteger refuses values of that shape, because they would not come back unchanged.
    std::size_t skip = (length >= 2 && content[0] == 0 && content[1] > 128) ? 1 : 0;
    return std::vector<std::uint8_t>(content + skip, content + length);
  }

 private:
  std::uint8_t Byte() {
    if (pos_ >= bytes_.size()) InvalidAsymmetricKey();
    return bytes_[pos_++];
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The counterpart of Length: 100 is written as the single byte 64, and 300 as 82 01 2C
// (hexadecimal).
void AppendLength(std::vector<std::uint8_t>& out, std::size_t length) {
  if (length < 128) {
    out.push_back(std::uint8_t(length));
    return;
  }
  std::vector<std::uint8_t> big_endian;
  for (std::size_t v = length; v > 0; v >>= 8) big_endian.insert(big_endian.begin(), std::uint8_t(v));
  out.push_back(std::uint8_t(128 + big_endian.size()));
  out.insert(out.end(), big_endian.begin(), big_endian.end());
}

void AppendInteger(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& value) {
  if (value.size() >= 2 && value[0] == 0 && value[1] > 128)
    throw Error("Key number cannot be written in the key file's form");
  out.push_back(0x02);
  AppendLength(out, value.size());
  out.insert(out.end(), value.begin(), value.end());
}

}  // namespace

KeyFileCipher::KeyFileCipher(std::string_view passphrase) {
  const Md5Digest k = Md5::Of(passphrase);
  for (std::size_t i = 0; i < p_.size(); ++i) {
    // The digest has 16 bytes, that is four big-endian words, so the indexes wrap and p_[4] is
    // mixed with the same word as p_[0].
    const std::uint32_t word = std::uint32_t(k[(4 * i) % 16]) << 24 | std::uint32_t(k[(4 * i + 1) % 16]) << 16 |
                               std::uint32_t(k[(4 * i + 2) % 16]) << 8 | std::uint32_t(k[(4 * i + 3) % 16]);
    p_[i] = kInitialP[i] ^ word;
  }
  // Each round carries on from the previous words and runs over a table whose earlier pairs are
  // already replaced. Nine rounds replace all 18 entries, and their order determines the result.
  std::uint32_t w0 = 0, w1 = 0;
  for (std::size_t j = 0; j < 9; ++j) {
    TransformWords(w0, w1);
    p_[2 * j] = w0;
    p_[2 * j + 1] = w1;
  }
}

// Even entries go into w0 and odd ones into w1, by exclusive-or alone. Applying it twice restores
// the words, which is why enciphering and deciphering share Transform.
void KeyFileCipher::TransformWords(std::uint32_t& w0, std::uint32_t& w1) const {
  for (std::size_t i = 0; i < p_.size(); i += 2) {
    w0 ^= p_[i];
    w1 ^= p_[i + 1];
  }
}

void KeyFileCipher::Transform(std::span<std::uint8_t, 8> block) const {
  std::uint32_t w0 = GetU32(block.data()), w1 = GetU32(block.data() + 4);
  TransformWords(w0, w1);
  PutU32(block.data(), w0);
  PutU32(block.data() + 4, w1);
}

std::vector<std::uint8_t> DecipherKeyFile(std::span<const std::uint8_t> file, std::string_view passphrase) {
  if (file.size() < kBlock) InvalidFileFormat();
  const KeyFileCipher cipher(passphrase);
  // Bytes after the last full block are ignored: a file of 67 bytes counts as 8 blocks.
  const std::size_t blocks = file.size() / kBlock;

  std::array<std::uint8_t, kBlock> last{};
  std::memcpy(last.data(), file.data() + (blocks - 1) * kBlock, kBlock);
  cipher.Transform(last);
  const std::size_t count = last[kBlock - 1];
  if (count > 7) InvalidFileFormat();
  // The longest key allowed, 4097 bytes, takes 513 blocks with a count of 1: 512 * 8 + 1.
  if ((blocks - 1) * kBlock + count > kMaxKeyBytes) InvalidAsymmetricKey();

  std::vector<std::uint8_t> key(file.begin(), file.begin() + (blocks - 1) * kBlock);
  for (std::size_t offset = 0; offset < key.size(); offset += kBlock)
    cipher.Transform(std::span<std::uint8_t, 8>(key.data() + offset, kBlock));
  key.insert(key.end(), last.begin(), last.begin() + count);
  SecureZero(last);
  return key;
}

std::vector<std::uint8_t> EncipherKeyFile(std::span<const std::uint8_t> key, std::string_view passphrase) {
  const KeyFileCipher cipher(passphrase);
  const std::size_t full = key.size() / kBlock * kBlock;
  std::vector<std::uint8_t> file(key.begin(), key.end());
  // Adds at least one byte, so the count never overwrites data. A key of 20 bytes gives a file of
  // 24: 20 data bytes, three zeros and the count 4. A key of 16 bytes also gives 24, with the
  // count 0.
  file.resize(full + kBlock, 0);
  file.back() = std::uint8_t(key.size() - full);
  for (std::size_t offset = 0; offset < file.size(); offset += kBlock)
    cipher.Transform(std::span<std::uint8_t, 8>(file.data() + offset, kBlock));
  return file;
}

void ParseKeyLayer(std::span<const std::uint8_t> bytes, TRSAKey& key) {
  KeyLayerReader reader(bytes);
  if (reader.Tag() != 16) throw Error("Invalid RSA Key");
  reader.Length();  // the sequence's length is not needed
  // Both numbers are read before key is changed, so an error in either leaves the old key whole.
  // Bytes after the exponent are not looked at.
  std::vector<std::uint8_t> modulus = reader.Integer();
  std::vector<std::uint8_t> exponent = reader.Integer();
  key.modulus = std::move(modulus);
  key.exponent = std::move(exponent);
}

std::vector<std::uint8_t> EncodeKeyLayer(const TRSAKey& key) {
  std::vector<std::uint8_t> body;
  AppendInteger(body, key.modulus);
  AppendInteger(body, key.exponent);
  // Its low five bits are the 16 that ParseKeyLayer expects.
  std::vector<std::uint8_t> out{0x30};
  AppendLength(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void LoadKeyFile(const std::filesystem::path& path, TRSAKey& key) {
  NativeFile file = OpenRegularFile(path);
  const std::uint64_t size = FileSize(file, path);
  if (size < kBlock) InvalidFileFormat();

  // Only the last block and at most kMaxKeyBytes before it can make a valid key, and the last
  // block's count byte decides first: a huge file is rejected without reading it.
  std::array<std::uint8_t, kMaxKeyBytes + kBlock> buffer{};
  // Wipes on return and on exceptions alike. It holds a span, so the bytes it covers must not be
  // moved or reallocated while it lives.
  struct Cleanse {
    std::span<std::uint8_t> bytes;
    ~Cleanse() { SecureZero(bytes); }
  } cleanse_buffer{buffer};

  // The offset of the last full block. The size check above keeps it from wrapping below zero.
  const std::uint64_t prefix = (size / kBlock - 1) * kBlock;
  std::array<std::uint8_t, kBlock> last{};
  Cleanse cleanse_last{last};
  ReadExactlyAt(file, path, prefix, last);
  // A copy is deciphered, since DecipherKeyFile needs the last block still enciphered.
  std::array<std::uint8_t, kBlock> probe = last;
  Cleanse cleanse_probe{probe};
  KeyFileCipher(key.passphrase).Transform(probe);
  if (probe[kBlock - 1] > 7) InvalidFileFormat();
  // Must come before the next read: it limits prefix to kMaxKeyBytes, so prefix plus one block
  // fits the buffer.
  if (prefix + probe[kBlock - 1] > kMaxKeyBytes) InvalidAsymmetricKey();

  ReadExactlyAt(file, path, 0, std::span(buffer.data(), std::size_t(prefix)));
  std::memcpy(buffer.data() + prefix, last.data(), kBlock);
  std::vector<std::uint8_t> deciphered =
      DecipherKeyFile(std::span<const std::uint8_t>(buffer.data(), prefix + kBlock), key.passphrase);
  Cleanse cleanse_deciphered{deciphered};
  ParseKeyLayer(deciphered, key);
}

void WriteKeyFile(const std::filesystem::path& path, const TRSAKey& key) {
  std::vector<std::uint8_t> plain = EncodeKeyLayer(key);
  const std::vector<std::uint8_t> file = EncipherKeyFile(plain, key.passphrase);
  SecureZero(plain);
  WriteFileAtomically(path, file);
}

#include "verify/rsa_cipher.h"

#include <algorithm>

#include "base/crypto.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "build_settings.h"

namespace {

// A full block as the encrypting side writes it: 53 data bytes, the zero byte, 8 bytes of padding,
// the block type and a zero byte on top. No block it writes has less padding.
constexpr std::size_t kMinPadding = 8;

}  // namespace

struct TRSACipher::Numbers {
  explicit Numbers(const TRSAKey& key) : power(key.exponent, key.modulus) {}
  ModularPower power;  // the key's public operation, prepared once for every block
};

TRSACipher::TRSACipher(int key_size) : key_size_(key_size) {}
TRSACipher::~TRSACipher() = default;

void TRSACipher::SetKey(const TRSAKey& key) {
  numbers_ = std::make_unique<Numbers>(key);
}

std::vector<std::uint8_t> TRSACipher::DecryptBlock(std::span<const std::uint8_t> block) const {
  if (!numbers_) throw Error("Invalid Asymmetric Key");
  const std::vector<std::uint8_t> m = numbers_->power.Of(block);
  const std::size_t s = m.size();
  if (s <= 10) throw Error("RSA decoding error: Block too small");
  if (s > 128) throw Error("RSA decoding error: Block too large");
  const std::uint8_t block_type = m[s - 1];
  if (block_type != 1 && block_type != 2) throw Error("RSA decoding error: Invalid block type");
  std::size_t zero = s - 1;
  while (zero > 0 && m[zero - 1] != 0) --zero;
  if (zero == 0) throw Error("RSA decoding error: Invalid block format");
  --zero;  // the index of the zero byte that ends the padding
  if (zero > DataSize()) throw Error("OutBlock size too small");
  // The padding lies between the zero byte and the block type; it holds no zero by its bounds.
  const auto padding_begin = m.begin() + std::ptrdiff_t(zero) + 1, padding_end = m.end() - 1;
  if (block_type == 1 && !std::all_of(padding_begin, padding_end, [](std::uint8_t b) { return b == 255; }))
    throw Error("RSA decoding error: Invalid padding");
  if (std::size_t(padding_end - padding_begin) < kMinPadding) throw Error("RSA decoding error: Padding too short");
  return std::vector<std::uint8_t>(m.begin(), m.begin() + std::ptrdiff_t(zero));
}

void DecryptRegistry(const std::filesystem::path& input, const std::filesystem::path& output,
                     const std::filesystem::path& key_file, const RsaPublicKey& trusted,
                     const std::optional<Ed25519Requirement>& ed25519,
                     const std::function<void()>& before_block) {
  TRSACipher cipher(512);
  TRSAKey key;
  key.key_size = cipher.KeySize();
  key.passphrase = std::string(build_settings::RegistryPassword);
  LoadKeyFile(key_file, key);
  if (!SameKey({key.modulus, key.exponent}, trusted)) throw Error("Untrusted signing key");
  cipher.SetKey(key);

  NativeFile in = OpenRegularFile(input);
  SignedFileReader reader(in, input, ed25519, before_block);
  const std::uint64_t size = FileSize(in, input);
  if (size % cipher.BlockSize() != 0) throw Error("RSA decoding error: Invalid file size");
  // An empty file is one empty block, which decodes as too small.
  if (size == 0) throw Error("RSA decoding error: Block too small");
  const std::uint64_t blocks = size / cipher.BlockSize();

  NativeFile out = CreateOutputFile(output);
  std::vector<std::uint8_t> block(cipher.BlockSize());
  // The data of many blocks are written at once.
  constexpr std::size_t kWriteBatch = 64 * 1024;
  std::vector<std::uint8_t> pending;
  pending.reserve(kWriteBatch);
  for (std::uint64_t i = 0; i < blocks; ++i) {
    if (before_block) before_block();
    // A file that changes its length while it is read is not the one that was measured.
    if (reader.Read(block.data(), block.size()) != block.size()) throw Error("RSA decoding error: Invalid file size");
    const std::vector<std::uint8_t> data = cipher.DecryptBlock(block);
    const bool last = i + 1 == blocks;
    if (!last && data.size() != cipher.DataSize()) throw Error("RSA decoding error: Short block");
    if (last && data.empty()) throw Error("RSA decoding error: Empty block");
    pending.insert(pending.end(), data.begin(), data.end());
    if (pending.size() >= kWriteBatch) {
      WriteAll(out, output, pending);
      pending.clear();
    }
  }
  if (reader.Read(block.data(), 1) != 0) throw Error("RSA decoding error: Invalid file size");
  WriteAll(out, output, pending);
}

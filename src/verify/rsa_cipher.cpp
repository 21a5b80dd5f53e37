#include "verify/rsa_cipher.h"

#include "base/crypto.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "build_settings.h"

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
  return std::vector<std::uint8_t>(m.begin(), m.begin() + zero);
}

void DecryptRegistry(const std::filesystem::path& input, const std::filesystem::path& output,
                     const std::filesystem::path& key_file, const RsaPublicKey& trusted,
                     const std::optional<Ed25519Requirement>& ed25519) {
  TRSACipher cipher(512);
  TRSAKey key;
  key.key_size = cipher.KeySize();
  key.passphrase = std::string(build_settings::RegistryPassword);
  LoadKeyFile(key_file, key);
  if (!SameKey({key.modulus, key.exponent}, trusted)) throw Error("Untrusted signing key");
  cipher.SetKey(key);

  NativeFile in = OpenRegularFile(input);
  SignedFileReader reader(in, input, ed25519);
  NativeFile out = CreateOutputFile(output);
  std::vector<std::uint8_t> block(cipher.BlockSize());
  // The data of many blocks are written at once.
  constexpr std::size_t kWriteBatch = 64 * 1024;
  std::vector<std::uint8_t> pending;
  pending.reserve(kWriteBatch);
  // An empty file is one empty block, which decodes as too small.
  bool first = true;
  for (;;) {
    const std::size_t got = reader.Read(block.data(), block.size());
    if (got == 0 && !first) break;
    first = false;
    const std::vector<std::uint8_t> data = cipher.DecryptBlock(std::span<const std::uint8_t>(block.data(), got));
    pending.insert(pending.end(), data.begin(), data.end());
    if (pending.size() >= kWriteBatch) {
      WriteAll(out, output, pending);
      pending.clear();
    }
    if (got < block.size()) break;
  }
  WriteAll(out, output, pending);
}

#include "verify/rsa_cipher.h"

#include "base/crypto.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "build_settings.h"

struct TRSACipher::Numbers {
  std::vector<std::uint8_t> modulus, exponent;
};

TRSACipher::TRSACipher(int key_size) : key_size_(key_size) {}
TRSACipher::~TRSACipher() = default;

void TRSACipher::SetKey(const TRSAKey& key) {
  auto numbers = std::make_unique<Numbers>();
  numbers->modulus = key.modulus;
  numbers->exponent = key.exponent;
  numbers_ = std::move(numbers);
}

std::vector<std::uint8_t> TRSACipher::DecryptBlock(std::span<const std::uint8_t> block) const {
  if (!numbers_) throw Error("Invalid Asymmetric Key");
  const std::vector<std::uint8_t> m = ModExpLittleEndian(block, numbers_->exponent, numbers_->modulus);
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
                     const std::filesystem::path& key_file, const RsaPublicKey& trusted) {
  TRSACipher cipher(512);
  TRSAKey key;
  key.key_size = cipher.KeySize();
  key.passphrase = std::string(build_settings::RegistryPassword);
  LoadKeyFile(key_file, key);
  if (!SameKey({key.modulus, key.exponent}, trusted)) throw Error("Untrusted signing key");
  cipher.SetKey(key);

  NativeFile in = OpenRegularFile(input);
  NativeFile out = CreateOutputFile(output);
  BufferedReader reader(in, input);
  std::vector<std::uint8_t> block(cipher.BlockSize());
  // An empty file is one empty block, which decodes as too small.
  bool first = true;
  for (;;) {
    const std::size_t got = reader.Read(block.data(), block.size());
    if (got == 0 && !first) break;
    first = false;
    WriteAll(out, output, cipher.DecryptBlock(std::span<const std::uint8_t>(block.data(), got)));
    if (got < block.size()) break;
  }
}

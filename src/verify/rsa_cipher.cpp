#include "verify/rsa_cipher.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "base/errors.h"
#include "base/file_io.h"
#include "build_settings.h"

namespace {

struct BnFree {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct BnCtxFree {
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

Bn FromLittleEndian(std::span<const std::uint8_t> bytes) {
  Bn bn(BN_lebin2bn(bytes.data(), int(bytes.size()), nullptr));
  if (!bn) throw Error("Out of memory");
  return bn;
}

// base ^ exponent mod modulus, as the bytes of the result least significant first, without zero
// bytes at the top.
std::vector<std::uint8_t> ModExp(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* modulus) {
  BnCtx ctx(BN_CTX_new());
  Bn result(BN_new());
  if (!ctx || !result || BN_is_zero(modulus) || BN_mod_exp(result.get(), base, exponent, modulus, ctx.get()) != 1)
    throw Error("Invalid Asymmetric Key");
  std::vector<std::uint8_t> bytes(std::size_t(BN_num_bytes(result.get())));
  BN_bn2lebinpad(result.get(), bytes.data(), int(bytes.size()));
  return bytes;
}

}  // namespace

struct TRSACipher::Numbers {
  Bn modulus, exponent;
};

TRSACipher::TRSACipher(int key_size) : key_size_(key_size) {}
TRSACipher::~TRSACipher() = default;

void TRSACipher::SetKey(const TRSAKey& key) {
  auto numbers = std::make_unique<Numbers>();
  numbers->modulus = FromLittleEndian(key.modulus);
  numbers->exponent = FromLittleEndian(key.exponent);
  numbers_ = std::move(numbers);
}

std::vector<std::uint8_t> TRSACipher::DecryptBlock(std::span<const std::uint8_t> block) const {
  if (!numbers_) throw Error("Invalid Asymmetric Key");
  const Bn c = FromLittleEndian(block);
  const std::vector<std::uint8_t> m = ModExp(c.get(), numbers_->exponent.get(), numbers_->modulus.get());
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

std::vector<std::uint8_t> EncryptBlock(const RsaPrivateKey& key, std::span<const std::uint8_t> data, int block_type) {
  const std::size_t block_size = std::size_t(key.bits) / 8;
  if (block_size < 12 || data.size() > block_size - 11) throw Error("Data too long for an RSA block");
  if (block_type != 1 && block_type != 2) throw Error("Invalid block type");
  std::vector<std::uint8_t> m(block_size, 0);
  std::copy(data.begin(), data.end(), m.begin());
  for (std::size_t i = data.size() + 1; i < block_size - 2; ++i) {
    if (block_type == 1) {
      m[i] = 255;
    } else {
      std::uint8_t r = 0;
      while (r < 1 || r > 253) {
        if (RAND_bytes(&r, 1) != 1) throw Error("No random numbers");
      }
      m[i] = r;
    }
  }
  m[block_size - 2] = std::uint8_t(block_type);
  const Bn plain = FromLittleEndian(m);
  OPENSSL_cleanse(m.data(), m.size());
  const Bn d = FromLittleEndian(key.private_exponent);
  const Bn n = FromLittleEndian(key.public_key.modulus);
  std::vector<std::uint8_t> c = ModExp(plain.get(), d.get(), n.get());
  c.resize(block_size, 0);
  return c;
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

  const FileHandle in = OpenRegularFile(input);
  const FileHandle out = CreateOutputFile(output);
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

void EncryptRegistry(const std::filesystem::path& input, const std::filesystem::path& output,
                     const RsaPrivateKey& key) {
  const std::size_t data_size = std::size_t(key.bits) / 8 - 11;
  const FileHandle in = OpenRegularFile(input);
  BufferedReader reader(in, input);
  AtomicFileWriter writer(output);
  std::vector<std::uint8_t> data(data_size);
  bool any = false;
  for (;;) {
    const std::size_t got = reader.Read(data.data(), data.size());
    if (got == 0) break;
    any = true;
    writer.Write(EncryptBlock(key, std::span<const std::uint8_t>(data.data(), got), 1));
    if (got < data.size()) break;
  }
  if (!any) throw Error("Nothing to sign in " + input.string());
  writer.Commit();
}

// The decryption of "registry.sig" with the build's demo key, on arbitrary input. The result
// is compared with a model of the block rules written from their description: a file of whole
// 64-byte blocks, each raised to the public exponent and decoded (block type, padding as the
// type writes it, data length: 53 bytes for every block but the last, at least one for the
// last), the data of all blocks make the output, and the first bad block names the failure.
// Besides no crash:
//  - a failure carries exactly the message of the first bad block;
//  - a success writes exactly the blocks' data;
//  - whatever the encrypting side signs decrypts to the same bytes.
//
// Input: the first byte chooses the form of the rest:
//   0: the rest is the signature file itself;
//   1: the rest is the plaintext of the blocks, 64 bytes each least significant first (byte 63
//      cleared, so that the number stays below the modulus), which the harness raises to the
//      private exponent; a short last piece is appended as it is (a file of a ragged length);
//   2: the rest is a registry archive, signed with the encrypting side and decrypted again.
#include <openssl/bn.h>

#include <optional>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/errors.h"
#include "build_settings.h"
#include "fuzz_support.h"
#include "publisher/registry_signing.h"
#include "publisher/signing_keys.h"
#include "verify/key_file.h"
#include "verify/rsa_cipher.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlock = 64, kData = 53, kMinPadding = 8;

struct Harness {
  RsaPrivateKey key;
  fs::path key_file, sig, out, plain;
  BN_CTX* ctx = nullptr;
  BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
};
Harness* h = nullptr;

BIGNUM* FromLe(const Bytes& bytes) { return BN_lebin2bn(bytes.data(), int(bytes.size()), nullptr); }

Bytes ToLe(const BIGNUM* value, std::size_t size) {
  Bytes out(size);
  BN_bn2lebinpad(value, out.data(), int(size));
  return out;
}

Bytes ModExp(const Bytes& base, const BIGNUM* exponent) {
  BIGNUM* b = FromLe(base);
  BIGNUM* r = BN_new();
  BN_mod_exp(r, b, exponent, h->n, h->ctx);
  Bytes out = ToLe(r, std::size_t(BN_num_bytes(r)));
  BN_free(b);
  BN_free(r);
  return out;
}

// One block as the description decodes it: its data, or the failure's message.
struct Decoded {
  Bytes data;
  std::optional<std::string> error;
};

Decoded DecodeModel(const Bytes& block) {
  Bytes m = ModExp(block, h->e);  // no zero bytes at the top
  Decoded result;
  const std::size_t s = m.size();
  if (s <= 10) return {{}, "RSA decoding error: Block too small"};
  if (s > 128) return {{}, "RSA decoding error: Block too large"};
  if (m[s - 1] != 1 && m[s - 1] != 2) return {{}, "RSA decoding error: Invalid block type"};
  std::size_t zero = s - 1;
  bool found = false;
  while (zero > 0) {
    --zero;
    if (m[zero] == 0) {
      found = true;
      break;
    }
  }
  if (!found) return {{}, "RSA decoding error: Invalid block format"};
  if (zero > kData) return {{}, "OutBlock size too small"};
  // The padding: the bytes between the zero byte and the block type.
  for (std::size_t i = zero + 1; i < s - 1; ++i)
    if (m[s - 1] == 1 && m[i] != 255) return {{}, "RSA decoding error: Invalid padding"};
  if (s - 2 - zero < kMinPadding) return {{}, "RSA decoding error: Padding too short"};
  result.data.assign(m.begin(), m.begin() + zero);
  return result;
}

// The whole file: whole blocks of 64 bytes; an empty file is one empty block.
Decoded DecryptModel(const Bytes& file) {
  if (file.size() % kBlock != 0) return {{}, "RSA decoding error: Invalid file size"};
  if (file.empty()) return {{}, "RSA decoding error: Block too small"};
  Decoded all;
  for (std::size_t at = 0; at < file.size(); at += kBlock) {
    Decoded one = DecodeModel(Bytes(file.begin() + at, file.begin() + at + kBlock));
    if (one.error) return one;
    const bool last = at + kBlock == file.size();
    if (!last && one.data.size() != kData) return {{}, "RSA decoding error: Short block"};
    if (last && one.data.empty()) return {{}, "RSA decoding error: Empty block"};
    all.data.insert(all.data.end(), one.data.begin(), one.data.end());
  }
  return all;
}

std::string ReadBack(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Decoded DecryptReal(const Bytes& file) {
  fuzz::WriteFile(h->sig, std::string(file.begin(), file.end()));
  std::error_code ec;
  fs::remove(h->out, ec);
  try {
    DecryptRegistry(h->sig, h->out, h->key_file, h->key.public_key);
  } catch (const Error& e) {
    return {{}, std::string(e.what())};
  }
  const std::string out = ReadBack(h->out);
  return {Bytes(out.begin(), out.end()), std::nullopt};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  if (build_settings::DemoPrivateKeyPath.empty()) fuzz::Fail("the fuzz build needs the demo key pair");
  h = new Harness;
  h->key = ReadPrivateKeyFile(std::string(build_settings::DemoPrivateKeyPath));
  if (!SameKey(h->key.public_key, TrustedSigningKey())) fuzz::Fail("the demo key is not the trusted key");
  const fs::path& root = fuzz::SandboxRoot();
  h->key_file = root / "keyspace.pub";
  h->sig = root / "registry.sig";
  h->out = root / "registry.zip";
  h->plain = root / "registry.plain";
  TRSAKey file_key;
  file_key.passphrase = std::string(build_settings::RegistryPassword);
  file_key.modulus = h->key.public_key.modulus;
  file_key.exponent = h->key.public_key.exponent;
  WriteKeyFile(h->key_file, file_key);
  h->ctx = BN_CTX_new();
  h->n = FromLe(h->key.public_key.modulus);
  h->e = FromLe(h->key.public_key.exponent);
  h->d = FromLe(h->key.private_exponent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte() % 3;
  const std::string rest = in.Rest();
  const Bytes bytes(rest.begin(), rest.end());

  if (mode == 2) {
    if (bytes.empty()) return 0;
    fuzz::WriteFile(h->plain, rest);
    EncryptRegistry(h->plain, h->sig, h->key);
    std::error_code ec;
    fs::remove(h->out, ec);
    DecryptRegistry(h->sig, h->out, h->key_file, h->key.public_key);
    Require(ReadBack(h->out) == rest, "a signed archive decrypts to other bytes");
    return 0;
  }

  Bytes file;
  if (mode == 0) {
    file = bytes;
  } else {
    std::size_t at = 0;
    for (; at + kBlock <= bytes.size(); at += kBlock) {
      Bytes m(bytes.begin() + at, bytes.begin() + at + kBlock);
      m[kBlock - 1] = 0;
      BIGNUM* value = FromLe(m);
      BIGNUM* c = BN_new();
      BN_mod_exp(c, value, h->d, h->n, h->ctx);
      const Bytes block = ToLe(c, kBlock);
      file.insert(file.end(), block.begin(), block.end());
      BN_free(value);
      BN_free(c);
    }
    file.insert(file.end(), bytes.begin() + at, bytes.end());
  }

  const Decoded expected = DecryptModel(file);
  const Decoded actual = DecryptReal(file);
  if (expected.error) {
    Require(actual.error == expected.error,
            "expected the failure \"" + *expected.error + "\", got " +
                (actual.error ? "\"" + *actual.error + "\"" : std::string("success")));
  } else {
    Require(!actual.error, "expected success, got \"" + actual.error.value_or("") + "\"");
    Require(actual.data == expected.data, "the decrypted bytes differ from the blocks' data");
  }
  return 0;
}

// MD5, big-number arithmetic and Ed25519 of the Linux edition, on libcrypto.
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "base/crypto.h"
#include "base/errors.h"

namespace {

// Fetched once: looking the algorithm up again for every digest costs more than digesting a small
// file. Lives as long as the process.
const EVP_MD* Md5Algorithm() {
  // A static local is initialised once even when several threads arrive together.
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
  // If the fetch fails, the built-in handle is used and the lookup is left to each
  // EVP_DigestInit_ex.
  return fetched ? fetched : EVP_md5();
}

}  // namespace

// ctx is a raw pointer that Md5 owns: the constructor creates it and the destructor frees it.
// finished makes Update and Final refuse further use.
struct Md5::Context {
  EVP_MD_CTX* ctx = nullptr;
  bool finished = false;
};

Md5::Md5() : context_(std::make_unique<Context>()) {
  context_->ctx = EVP_MD_CTX_new();
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, Md5Algorithm(), nullptr) != 1) {
    // A constructor that throws never reaches its destructor, so the context must be freed here.
    // Freeing null is allowed, which covers a failed allocation.
    EVP_MD_CTX_free(context_->ctx);
    throw Error("MD5 is not available");
  }
}

Md5::~Md5() { EVP_MD_CTX_free(context_->ctx); }

void Md5::Update(const void* data, std::size_t size) {
  if (context_->finished) throw AssertionError();
  // Skipping empty input lets callers pass a null pointer with size 0, as an empty string_view may
  // do.
  if (size > 0 && EVP_DigestUpdate(context_->ctx, data, size) != 1) throw Error("MD5 computation failed");
}

Md5Digest Md5::Final() {
  if (context_->finished) throw AssertionError();
  // Set before the library is called, so that a computation whose last step failed cannot be
  // continued either.
  context_->finished = true;
  Md5Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) != 1 || length != digest.size())
    throw Error("MD5 computation failed");
  return digest;
}

Md5Digest Md5::Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Final();
}

namespace {

struct BnFree {
  // Wipes the number before its memory is released, as exponents and results may be secret.
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct BnCtxFree {
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

Bn FromLittleEndian(std::span<const std::uint8_t> bytes) {
  // An empty span gives the number 0.
  Bn bn(BN_lebin2bn(bytes.data(), int(bytes.size()), nullptr));
  if (!bn) throw Error("Out of memory");
  return bn;
}

}  // namespace

std::vector<std::uint8_t> ModExpLittleEndian(std::span<const std::uint8_t> base, std::span<const std::uint8_t> exponent,
                                             std::span<const std::uint8_t> modulus) {
  const Bn b = FromLittleEndian(base), e = FromLittleEndian(exponent), m = FromLittleEndian(modulus);
  BnCtx ctx(BN_CTX_new());
  Bn result(BN_new());
  // Every failure here, a zero modulus or lack of memory included, raises the same error.
  if (!ctx || !result || BN_is_zero(m.get()) || BN_mod_exp(result.get(), b.get(), e.get(), m.get(), ctx.get()) != 1)
    throw Error("Invalid Asymmetric Key");
  // BN_num_bytes counts only the bytes needed, so no zero bytes appear at the top, and the result
  // 0 gives an empty vector. Example: 2^8 mod 257 is 256, returned as the two bytes 00 01.
  std::vector<std::uint8_t> bytes(std::size_t(BN_num_bytes(result.get())));
  BN_bn2lebinpad(result.get(), bytes.data(), int(bytes.size()));
  return bytes;
}

namespace {

struct MontFree {
  void operator()(BN_MONT_CTX* p) const { BN_MONT_CTX_free(p); }
};

}  // namespace

// What all calls of Of share. ctx is scratch space that Of writes to although it is const, so one
// object must not be used by two threads at once.
struct ModularPower::Numbers {
  Bn exponent, modulus;
  // The Montgomery form of an odd modulus (every RSA modulus), made once; null otherwise.
  std::unique_ptr<BN_MONT_CTX, MontFree> mont;
  BnCtx ctx;
};

ModularPower::ModularPower(std::span<const std::uint8_t> exponent, std::span<const std::uint8_t> modulus)
    : numbers_(std::make_unique<Numbers>()) {
  numbers_->exponent = FromLittleEndian(exponent);
  numbers_->modulus = FromLittleEndian(modulus);
  numbers_->ctx.reset(BN_CTX_new());
  if (!numbers_->ctx) throw Error("Out of memory");
  // Montgomery arithmetic works only with an odd modulus. Zero counts as even, so it passes
  // through here and is refused by Of.
  if (BN_is_odd(numbers_->modulus.get())) {
    numbers_->mont.reset(BN_MONT_CTX_new());
    if (!numbers_->mont || BN_MONT_CTX_set(numbers_->mont.get(), numbers_->modulus.get(), numbers_->ctx.get()) != 1)
      throw Error("Out of memory");
  }
}

ModularPower::~ModularPower() = default;

std::vector<std::uint8_t> ModularPower::Of(std::span<const std::uint8_t> base) const {
  const Bn b = FromLittleEndian(base);
  Bn result(BN_new());
  const Numbers& n = *numbers_;
  if (!result || BN_is_zero(n.modulus.get())) throw Error("Invalid Asymmetric Key");
  // With mont given, the library skips preparing the modulus again, which is the gain over
  // ModExpLittleEndian. An even modulus takes the general route, with the same result.
  const int done = n.mont ? BN_mod_exp_mont(result.get(), b.get(), n.exponent.get(), n.modulus.get(), n.ctx.get(),
                                            n.mont.get())
                          : BN_mod_exp(result.get(), b.get(), n.exponent.get(), n.modulus.get(), n.ctx.get());
  if (done != 1) throw Error("Invalid Asymmetric Key");
  std::vector<std::uint8_t> bytes(std::size_t(BN_num_bytes(result.get())));
  BN_bn2lebinpad(result.get(), bytes.data(), int(bytes.size()));
  return bytes;
}

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace

bool Ed25519Verify(const Ed25519PublicKey& key, std::span<const std::uint8_t> message, const Ed25519Signature& signature) {
  // Null when the library does not accept the key; the chain below then stops at once and the
  // answer is false.
  const Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 takes no digest of its own: the message goes in whole, in one call.
  const bool verified = pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
                        EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
  // A failed check leaves entries in the thread's error queue, where later library calls that
  // consult the queue could mistake them for their own.
  ERR_clear_error();
  return verified;
}

Ed25519Signature Ed25519Sign(const Ed25519PrivateKey& key, std::span<const std::uint8_t> message) {
  const Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const MdCtx ctx(EVP_MD_CTX_new());
  Ed25519Signature signature{};
  // Goes in as the room available and comes back as the number of bytes written, which must again
  // be 64.
  std::size_t length = signature.size();
  if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != signature.size()) {
    ERR_clear_error();
    throw Error("Ed25519 signing failed");
  }
  return signature;
}

// A plain memset just before memory is released could be dropped as a dead store; this library
// call is made to stay.
void SecureZero(std::span<std::uint8_t> bytes) noexcept { OPENSSL_cleanse(bytes.data(), bytes.size()); }

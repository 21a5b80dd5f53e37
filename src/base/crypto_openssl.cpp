// MD5 and big-number arithmetic of the Linux edition, on libcrypto.
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "base/crypto.h"
#include "base/errors.h"

struct Md5::Context {
  EVP_MD_CTX* ctx = nullptr;
  bool finished = false;
};

Md5::Md5() : context_(std::make_unique<Context>()) {
  context_->ctx = EVP_MD_CTX_new();
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(context_->ctx);
    throw Error("MD5 is not available");
  }
}

Md5::~Md5() { EVP_MD_CTX_free(context_->ctx); }

void Md5::Update(const void* data, std::size_t size) {
  if (context_->finished) throw AssertionError();
  if (size > 0 && EVP_DigestUpdate(context_->ctx, data, size) != 1) throw Error("MD5 computation failed");
}

Md5Digest Md5::Final() {
  if (context_->finished) throw AssertionError();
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

}  // namespace

std::vector<std::uint8_t> ModExpLittleEndian(std::span<const std::uint8_t> base, std::span<const std::uint8_t> exponent,
                                             std::span<const std::uint8_t> modulus) {
  const Bn b = FromLittleEndian(base), e = FromLittleEndian(exponent), m = FromLittleEndian(modulus);
  BnCtx ctx(BN_CTX_new());
  Bn result(BN_new());
  if (!ctx || !result || BN_is_zero(m.get()) || BN_mod_exp(result.get(), b.get(), e.get(), m.get(), ctx.get()) != 1)
    throw Error("Invalid Asymmetric Key");
  std::vector<std::uint8_t> bytes(std::size_t(BN_num_bytes(result.get())));
  BN_bn2lebinpad(result.get(), bytes.data(), int(bytes.size()));
  return bytes;
}

void SecureZero(std::span<std::uint8_t> bytes) noexcept { OPENSSL_cleanse(bytes.data(), bytes.size()); }

/*
 * Converts RSA and Ed25519 keys between PEM text, OpenSSL's key objects and the plain byte arrays
 * that the rest of the program uses. Parsing goes from a memory BIO to an EVP_PKEY and then to a
 * helper that checks the algorithm and copies the numbers out; generation goes the other way and
 * writes both PEM texts from the new key. RSA numbers are held least significant byte first. The
 * OpenSSL objects are owned by unique_ptr types, so they are released when an Error is thrown
 * halfway.
 */
#include "publisher/signing_keys.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "base/errors.h"

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
// BN_clear_free wipes the number before releasing it, which matters because Param also fetches the
// private exponent through this type.
struct BnFree {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Fetches one RSA number by its OpenSSL name. OpenSSL allocates the BIGNUM because raw starts as
// null, and bn takes ownership of it at once.
std::vector<std::uint8_t> Param(const EVP_PKEY* pkey, const char* name) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, name, &raw) != 1) throw Error("Not an RSA key");
  Bn bn(raw);
  // The array is exactly as long as the number, without leading zeros, so the padded little-endian
  // write fills it completely: 65537 becomes the bytes 1, 0, 1.
  std::vector<std::uint8_t> bytes(std::size_t(BN_num_bytes(bn.get())));
  BN_bn2lebinpad(bn.get(), bytes.data(), int(bytes.size()));
  return bytes;
}

// The algorithm is checked before any number is read, so that a valid PEM key of another kind is
// reported as not being RSA.
RsaPublicKey PublicNumbers(const EVP_PKEY* pkey) {
  if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_RSA) throw Error("Not an RSA key");
  return {Param(pkey, OSSL_PKEY_PARAM_RSA_N), Param(pkey, OSSL_PKEY_PARAM_RSA_E)};
}

// The public part is read first, and its algorithm check covers the private exponent as well. A
// key without a private exponent fails in Param.
RsaPrivateKey PrivateNumbers(const EVP_PKEY* pkey) {
  RsaPrivateKey key;
  key.public_key = PublicNumbers(pkey);
  key.private_exponent = Param(pkey, OSSL_PKEY_PARAM_RSA_D);
  key.bits = EVP_PKEY_get_bits(pkey);
  return key;
}

// The BIO reads the caller's characters in place without copying them, so text must outlive the
// returned object.
Bio MemoryBio(std::string_view text) {
  Bio bio(BIO_new_mem_buf(text.data(), int(text.size())));
  if (!bio) throw Error("Out of memory");
  return bio;
}

// BIO_get_mem_data only lends a pointer into the BIO's buffer; the string copies the bytes by
// length, so it stays valid after the BIO is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, std::size_t(size));
}

}  // namespace

RsaPublicKey ParsePublicKeyPem(std::string_view pem) {
  Bio bio = MemoryBio(pem);
  Pkey pkey(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  // OpenSSL leaves failure details in a per-thread queue. Emptying it keeps them from being taken
  // for the cause of a later, unrelated failure.
  ERR_clear_error();
  if (!pkey) throw Error("Not a PEM public key");
  return PublicNumbers(pkey.get());
}

RsaPrivateKey ParsePrivateKeyPem(std::string_view pem) {
  Bio bio = MemoryBio(pem);
  // An empty passphrase callback: an encrypted key fails instead of prompting on the terminal.
  Pkey pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
  ERR_clear_error();
  if (!pkey) throw Error("Not an unencrypted PEM private key");
  return PrivateNumbers(pkey.get());
}

namespace {

// Parses the text of a key file with parse; errors name the file.
template <class Parse>
auto ReadKeyFile(const std::filesystem::path& path, Parse parse) {
  // Binary mode hands the bytes to the parser unchanged on every platform. Only Error is caught
  // and thrown again with the path in front; other exceptions pass through as they are.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("Cannot open file " + path.string());
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return parse(pem);
  } catch (const Error& e) {
    throw Error(path.string() + ": " + e.what());
  }
}

}  // namespace

RsaPrivateKey ReadPrivateKeyFile(const std::filesystem::path& path) { return ReadKeyFile(path, ParsePrivateKeyPem); }

// Rebuilds an OpenSSL key from the two stored numbers, encodes it as a DER public key and hashes
// that encoding. Because only the modulus and exponent go in, the private and public halves of one
// pair give the same fingerprint.
std::string KeyFingerprint(const RsaPublicKey& key) {
  struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
  };
  struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
  };
  struct CtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  };
  const Bn n(BN_lebin2bn(key.modulus.data(), int(key.modulus.size()), nullptr));
  const Bn e(BN_lebin2bn(key.exponent.data(), int(key.exponent.size()), nullptr));
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> build(OSSL_PARAM_BLD_new());
  // The builder keeps pointers to the numbers until OSSL_PARAM_BLD_to_param runs, so n and e must
  // live at least that long.
  if (!n || !e || !build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
    throw Error("Out of memory");
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(build.get()));
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    throw Error("Not an RSA public key");
  const Pkey pkey(raw);
  // With a null pointer, i2d_PUBKEY allocates the buffer itself and the caller has to free it.
  unsigned char* der = nullptr;
  const int der_size = i2d_PUBKEY(pkey.get(), &der);
  if (der_size <= 0) throw Error("Not an RSA public key");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  const int hashed = EVP_Digest(der, std::size_t(der_size), digest, &digest_size, EVP_sha256(), nullptr);
  // Freed before the result is tested, so that the buffer is released on the failing path too.
  OPENSSL_free(der);
  if (hashed != 1) throw Error("SHA-256 failed");
  std::string text = "SHA256:";
  constexpr char kHex[] = "0123456789abcdef";
  // Each byte gives two digits, high half first: 0x3a adds "3" and then "a". A SHA-256 digest of
  // 32 bytes thus adds 64 characters after the prefix.
  for (unsigned int i = 0; i < digest_size; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

GeneratedKey GenerateSigningKey(int bits) {
  Pkey pkey(EVP_RSA_gen(static_cast<unsigned>(bits)));
  if (!pkey) {
    ERR_clear_error();
    throw Error("RSA key generation failed");
  }
  GeneratedKey out;
  Bio priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
  // The null cipher and passphrase arguments write the private key unencrypted, the form that
  // ParsePrivateKeyPem accepts.
  if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), pkey.get()) != 1) {
    ERR_clear_error();
    throw Error("Cannot write the RSA key");
  }
  out.private_pem = BioText(priv.get());
  out.public_pem = BioText(pub.get());
  // The numbers come from the same key object as the PEM texts, so all three parts of the result
  // describe one pair.
  out.key = PrivateNumbers(pkey.get());
  return out;
}

namespace {

// The raw public key of an Ed25519 key, public or private.
Ed25519PublicKey RawEd25519PublicKey(const EVP_PKEY* pkey) {
  Ed25519PublicKey key{};
  // length goes in as the room available and comes back as the bytes written; comparing it
  // afterwards makes sure that the whole array was filled.
  std::size_t length = key.size();
  if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_ED25519 ||
      EVP_PKEY_get_raw_public_key(pkey, key.data(), &length) != 1 || length != key.size()) {
    ERR_clear_error();
    throw Error("Not an Ed25519 key");
  }
  return key;
}

}  // namespace

Ed25519PublicKey ParseEd25519PublicKeyPem(std::string_view pem) {
  Bio bio = MemoryBio(pem);
  Pkey pkey(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  if (!pkey) throw Error("Not a PEM public key");
  return RawEd25519PublicKey(pkey.get());
}

Ed25519KeyPair ParseEd25519PrivateKeyPem(std::string_view pem) {
  Bio bio = MemoryBio(pem);
  // The callback returns an empty passphrase, so an encrypted key ends in an error and not in a
  // prompt on the terminal.
  Pkey pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
  ERR_clear_error();
  if (!pkey) throw Error("Not an unencrypted PEM private key");
  Ed25519KeyPair pair;
  // The public half is derived from the private key object, so the file needs no separate public
  // key. This call also rejects other algorithms before the private bytes are read.
  pair.public_key = RawEd25519PublicKey(pkey.get());
  std::size_t length = pair.private_key.size();
  if (EVP_PKEY_get_raw_private_key(pkey.get(), pair.private_key.data(), &length) != 1 ||
      length != pair.private_key.size()) {
    ERR_clear_error();
    throw Error("Not an Ed25519 key");
  }
  return pair;
}

Ed25519KeyPair ReadEd25519PrivateKeyFile(const std::filesystem::path& path) {
  return ReadKeyFile(path, ParseEd25519PrivateKeyPem);
}

GeneratedEd25519Key GenerateEd25519Key() {
  Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  Bio priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
  // One test covers the whole chain; its order matters, since the PEM writers run only once the
  // key and both BIOs exist.
  if (!pkey || !priv || !pub ||
      PEM_write_bio_PrivateKey(priv.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), pkey.get()) != 1) {
    ERR_clear_error();
    throw Error("Ed25519 key generation failed");
  }
  return {BioText(priv.get()), BioText(pub.get())};
}

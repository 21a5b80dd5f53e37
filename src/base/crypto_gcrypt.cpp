// MD5, big-number arithmetic and Ed25519 of the Windows edition, on libgcrypt (linked statically).
#include <gcrypt.h>

#include <algorithm>
#include <mutex>

#include "base/crypto.h"
#include "base/errors.h"

namespace {

// The library wants to be initialised once before first use.
void InitialiseLibrary() {
  static std::once_flag once;
  // Concurrent first callers wait here until one of them has finished the set-up, so both Md5 and
  // ModularPower can call this from their constructors on any thread.
  std::call_once(once, [] {
    // Has to be the first call into the library, because it sets up its internals; null asks for
    // no particular version.
    gcry_check_version(nullptr);
    // No pool of locked memory is wanted. The setting only counts before initialisation is
    // declared finished on the next line.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

struct MpiFree {
  void operator()(gcry_mpi_t mpi) const noexcept { gcry_mpi_release(mpi); }
};
using Mpi = std::unique_ptr<gcry_mpi, MpiFree>;

Mpi FromLittleEndian(std::span<const std::uint8_t> bytes) {
  // The unsigned format is read most significant byte first, so the bytes are turned round: {0x01,
  // 0x02} stands for 0x0201 and is scanned as {0x02, 0x01}.
  std::vector<std::uint8_t> big_endian(bytes.rbegin(), bytes.rend());
  gcry_mpi_t mpi = nullptr;
  if (gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, big_endian.data(), big_endian.size(), nullptr) != 0)
    throw Error("Out of memory");
  return Mpi(mpi);
}

}  // namespace

struct Md5::Context {
  gcry_md_hd_t handle = nullptr;
  bool finished = false;
};

Md5::Md5() : context_(std::make_unique<Context>()) {
  // Must precede the open, which may be the process's first use of the library.
  InitialiseLibrary();
  if (gcry_md_open(&context_->handle, GCRY_MD_MD5, 0) != 0) throw Error("MD5 is not available");
}

Md5::~Md5() { gcry_md_close(context_->handle); }

void Md5::Update(const void* data, std::size_t size) {
  if (context_->finished) throw AssertionError();
  // An empty view may carry a null pointer, so nothing is passed on for size 0.
  if (size > 0) gcry_md_write(context_->handle, data, size);
}

Md5Digest Md5::Final() {
  if (context_->finished) throw AssertionError();
  // Set before the read, so that a Final that fails also ends the object's use.
  context_->finished = true;
  // Reading finalises the hash. The bytes belong to the handle and go with it, hence the copy
  // below.
  const unsigned char* bytes = gcry_md_read(context_->handle, GCRY_MD_MD5);
  if (!bytes) throw Error("MD5 computation failed");
  Md5Digest digest{};
  std::copy(bytes, bytes + digest.size(), digest.begin());
  return digest;
}

Md5Digest Md5::Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Final();
}

struct ModularPower::Numbers {
  Mpi exponent, modulus;
};

ModularPower::ModularPower(std::span<const std::uint8_t> exponent, std::span<const std::uint8_t> modulus)
    : numbers_(std::make_unique<Numbers>()) {
  InitialiseLibrary();
  numbers_->exponent = FromLittleEndian(exponent);
  numbers_->modulus = FromLittleEndian(modulus);
}

ModularPower::~ModularPower() = default;

std::vector<std::uint8_t> ModularPower::Of(std::span<const std::uint8_t> base) const {
  // The constructor accepts a zero modulus, so it is refused here; gcry_mpi_powm has no remainder
  // to compute for it and returns no status to check.
  if (gcry_mpi_cmp_ui(numbers_->modulus.get(), 0) == 0) throw Error("Invalid Asymmetric Key");
  const Mpi b = FromLittleEndian(base);
  const Mpi result(gcry_mpi_new(0));
  gcry_mpi_powm(result.get(), b.get(), numbers_->exponent.get(), numbers_->modulus.get());
  unsigned char* buffer = nullptr;
  std::size_t size = 0;
  if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &size, result.get()) != 0) throw Error("Out of memory");
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  gcry_free(buffer);
  // The library prints the most significant byte first. Once reversed, high zero bytes stand at
  // the end and are dropped, so a result of 0 comes back as an empty vector.
  std::reverse(bytes.begin(), bytes.end());
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

std::vector<std::uint8_t> ModExpLittleEndian(std::span<const std::uint8_t> base, std::span<const std::uint8_t> exponent,
                                             std::span<const std::uint8_t> modulus) {
  // Converts exponent and modulus anew on each call; for many bases under one key, keep a
  // ModularPower.
  return ModularPower(exponent, modulus).Of(base);
}

namespace {

struct SexpFree {
  void operator()(gcry_sexp_t sexp) const noexcept { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpFree>;

// The address of a span's bytes for a "%b" argument: an empty span may have none, and the library
// reads none of its bytes.
const void* Address(std::span<const std::uint8_t> bytes) {
  static const std::uint8_t kNothing = 0;
  return bytes.empty() ? &kNothing : bytes.data();
}

// The library's S-expression of a format with one or two "%b" arguments; null when it cannot be
// built.
Sexp BuildSexp(const char* format, std::span<const std::uint8_t> a) {
  gcry_sexp_t sexp = nullptr;
  if (gcry_sexp_build(&sexp, nullptr, format, static_cast<int>(a.size()), Address(a)) != 0) return nullptr;
  return Sexp(sexp);
}
Sexp BuildSexp(const char* format, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  gcry_sexp_t sexp = nullptr;
  if (gcry_sexp_build(&sexp, nullptr, format, static_cast<int>(a.size()), Address(a), static_cast<int>(b.size()),
                      Address(b)) != 0)
    return nullptr;
  return Sexp(sexp);
}

// A message as the signature's data: pure Ed25519 over the message's bytes.
constexpr const char* kEd25519Data = "(data(flags eddsa)(hash-algo sha512)(value %b))";

// The bytes of the element "(NAME BYTES)" below sexp, which must be exactly out.size() long.
bool CopyElement(gcry_sexp_t sexp, const char* name, std::span<std::uint8_t> out) {
  const Sexp element(gcry_sexp_find_token(sexp, name, 0));
  std::size_t length = 0;
  const char* bytes = element ? gcry_sexp_nth_data(element.get(), 1, &length) : nullptr;
  if (!bytes || length != out.size()) return false;
  std::copy(bytes, bytes + length, out.begin());
  return true;
}

// True when the signature's second half S, a little-endian number, is below the group order L =
// 2^252 + 27742317777372353535851937790883648493, as RFC 8032 (5.1.7) requires. The library
// accepts S + L too, which would give one signature several byte forms.
bool CanonicalSecondHalf(std::span<const std::uint8_t, 32> s) {
  static constexpr std::uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                              0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                              0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  for (std::size_t i = 32; i-- > 0;)
    if (s[i] != kOrder[i]) return s[i] < kOrder[i];
  return false;
}

// False for a public key whose y coordinate (the key's low 255 bits) has a zero top limb: the
// library ends the process on such a key (a failed internal size check, "mulm_25519: different
// sizes"), and takes it as one that verifies nothing. About one key in 2^31 with 32-bit limbs;
// configure refuses such a trusted key.
bool KeyTheLibraryTakes(const Ed25519PublicKey& key) {
  constexpr std::size_t kLimbBytes = sizeof(void*);  // the library's number limb on this system
  std::uint8_t top = key[31] & 0x7f;
  for (std::size_t i = key.size() - kLimbBytes; i < key.size() - 1; ++i) top |= key[i];
  return top != 0;
}

}  // namespace

bool Ed25519Verify(const Ed25519PublicKey& key, std::span<const std::uint8_t> message, const Ed25519Signature& signature) {
  InitialiseLibrary();
  const std::span<const std::uint8_t, 32> r(signature.data(), 32), s(signature.data() + 32, 32);
  if (!CanonicalSecondHalf(s) || !KeyTheLibraryTakes(key)) return false;
  const Sexp public_key = BuildSexp("(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", key);
  const Sexp data = BuildSexp(kEd25519Data, message);
  const Sexp value = BuildSexp("(sig-val(eddsa(r %b)(s %b)))", r, s);
  return public_key && data && value && gcry_pk_verify(value.get(), data.get(), public_key.get()) == 0;
}

Ed25519Signature Ed25519Sign(const Ed25519PrivateKey& key, std::span<const std::uint8_t> message) {
  InitialiseLibrary();
  const Sexp private_key = BuildSexp("(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))", key);
  const Sexp data = BuildSexp(kEd25519Data, message);
  gcry_sexp_t result = nullptr;
  if (!private_key || !data || gcry_pk_sign(&result, data.get(), private_key.get()) != 0)
    throw Error("Ed25519 signing failed");
  const Sexp value(result);
  Ed25519Signature signature{};
  if (!CopyElement(value.get(), "r", std::span(signature).first(32)) ||
      !CopyElement(value.get(), "s", std::span(signature).last(32)))
    throw Error("Ed25519 signing failed");
  return signature;
}

void SecureZero(std::span<std::uint8_t> bytes) noexcept {
  // Writing through a volatile pointer keeps the compiler from dropping the stores as dead when
  // the buffer is not read again.
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

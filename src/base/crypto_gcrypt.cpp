// MD5 and big-number arithmetic of the Windows edition, on libgcrypt (linked statically).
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

void SecureZero(std::span<std::uint8_t> bytes) noexcept {
  // Writing through a volatile pointer keeps the compiler from dropping the stores as dead when
  // the buffer is not read again.
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

/*
 * Makes RSA signature blocks and packs a file into a password-encrypted ZIP archive.
 * EncryptRegistry cuts its input into pieces that fit one block and passes each to EncryptBlock,
 * appending the results in input order. PackRegistry works independently of those two and drives
 * libzip through the function table of Libzip(). Both writers put their output in place only as
 * the last step, with Commit or zip_close.
 */
#include "publisher/registry_signing.h"

#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/crypto.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "publisher/zip_library_libzip.h"
#include "publisher/zip_writer.h"

// The block is laid out with the least significant byte first: data, one zero, padding, the block
// type, and a zero on top. With a 512-bit key and 10 data bytes, the zero is at 10, padding at 11
// to 61, the type at 62 and the last zero at 63.
std::vector<std::uint8_t> EncryptBlock(const RsaPrivateKey& key, std::span<const std::uint8_t> data, int block_type) {
  const std::size_t block_size = std::size_t(key.bits) / 8;
  // The lower bound comes first because block_size - 11 is unsigned and would wrap around for a
  // tiny key.
  if (block_size < 12 || data.size() > block_size - 11) throw Error("Data too long for an RSA block");
  if (block_type != 1 && block_type != 2) throw Error("Invalid block type");
  std::vector<std::uint8_t> m(block_size, 0);
  std::copy(data.begin(), data.end(), m.begin());
  for (std::size_t i = data.size() + 1; i < block_size - 2; ++i) {
    if (block_type == 1) {
      m[i] = 255;
    } else {
      std::uint8_t r = 0;
      // Draws again until the value is in range; a zero would look like the separator between data
      // and padding.
      while (r < 1 || r > 253) {
        if (RAND_bytes(&r, 1) != 1) throw Error("No random numbers");
      }
      m[i] = r;
    }
  }
  m[block_size - 2] = std::uint8_t(block_type);
  std::vector<std::uint8_t> c = ModExpLittleEndian(m, key.private_exponent, key.public_key.modulus);
  SecureZero(m);
  // A shorter result is filled with zeros at its most significant end, so its value stays the same
  // and the block keeps its fixed width.
  c.resize(block_size, 0);
  return c;
}

void EncryptRegistry(const std::filesystem::path& input, const std::filesystem::path& output,
                     const RsaPrivateKey& key) {
  const std::size_t data_size = std::size_t(key.bits) / 8 - 11;
  NativeFile in = OpenRegularFile(input);
  BufferedReader reader(in, input);
  AtomicFileWriter writer(output);
  std::vector<std::uint8_t> data(data_size);
  bool any = false;
  for (;;) {
    const std::size_t got = reader.Read(data.data(), data.size());
    if (got == 0) break;
    any = true;
    writer.Write(EncryptBlock(key, std::span<const std::uint8_t>(data.data(), got), 1));
    // A short read marks the last piece: with 53-byte pieces, 120 bytes give 53, 53 and 14. After
    // an exact multiple the next read returns 0 and ends the loop.
    if (got < data.size()) break;
  }
  if (!any) throw Error("Nothing to sign in " + PathToUtf8(input));
  writer.Commit();
}

namespace {

struct ZipDiscard {
  void operator()(zip_t* archive) const noexcept { Libzip().zip_discard(archive); }
};
using ZipArchivePtr = std::unique_ptr<zip_t, ZipDiscard>;

}  // namespace

void PackRegistry(const std::filesystem::path& input, std::string_view entry_name,
                  const std::filesystem::path& archive, std::string_view password) {
  const LibzipFunctions& lib = Libzip();
  // libzip writes the archive under a temporary name of its own and renames it on close.
  int code = 0;
  ZipArchivePtr zip(lib.zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!zip) throw Error("Cannot create archive " + archive.string() + ": " + ZipLibraryErrorText(code));
  const auto fail = [&](zip_t* z) {
    throw Error("Cannot create archive " + archive.string() + ": " + lib.zip_strerror(z));
  };
  zip_source_t* source = lib.zip_source_file(zip.get(), input.c_str(), 0, -1);
  if (!source) fail(zip.get());
  const std::string name(entry_name);
  const zip_int64_t index = lib.zip_file_add(zip.get(), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
  if (index < 0) {
    // libzip takes over the source only when zip_file_add succeeds, so after a failure it must be
    // freed here.
    lib.zip_source_free(source);
    fail(zip.get());
  }
  const std::string pass(password);
  if (lib.zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
      lib.zip_file_set_encryption(zip.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, pass.c_str()) != 0)
    fail(zip.get());
  // zip_close frees the archive on success, so the smart pointer must give it up first. On failure
  // the archive stays open: its error text is copied before zip_discard frees it.
  zip_t* raw = zip.release();
  if (lib.zip_close(raw) != 0) {
    const std::string reason = lib.zip_strerror(raw);
    lib.zip_discard(raw);
    throw Error("Cannot create archive " + archive.string() + ": " + reason);
  }
}

// Shared by the verification tests: signing keys made with libcrypto, raw RSA blocks, temporary
// folders and small discs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "objstream/atom.h"
#include "verify/signing_key.h"

namespace verify_test {

struct TestKey {
  RsaPrivateKey key;
  std::string private_pem;
  std::string public_pem;
};

// Two different 512-bit keys, generated once per process with libcrypto.
const TestKey& SigningKey();
const TestKey& OtherKey();

// The plain block as the encrypting side lays it out, least significant byte first: data, a zero
// byte, padding (255 for type 1, 1..253 for type 2) up to byte 61, the type at 62, zero at 63.
std::vector<std::uint8_t> PlainBlock(std::span<const std::uint8_t> data, int block_type);
// m ^ d mod n for the little-endian plain value m, as 64 little-endian bytes (libcrypto directly).
std::vector<std::uint8_t> RawBlock(const TestKey& key, std::span<const std::uint8_t> plain);

std::vector<std::uint8_t> Bytes(std::string_view text);
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a folder the current directory for its lifetime.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path previous_;
};

// The files of a small disc: the important files and a few others, in folders.
void WriteDiscFiles(const std::filesystem::path& root);

using Registry = std::vector<std::pair<std::string, std::string>>;
// The registry of the disc as it is now: ListCDFiles with the digest texts (">" keys: "0").
Registry DiscRegistry(const std::filesystem::path& root);
// Writes "registry.sig" and "keyspace.pub" into root for the registry, built step by step in the
// test: the object stream writer, a libzip archive with the registry password, RSA blocks.
void WriteSignature(const std::filesystem::path& root, const Registry& registry, const TestKey& key);
// The same for any object in place of the registry map.
void WriteSignatureOf(const std::filesystem::path& root, const TObject& registry, const TestKey& key);

// Sets TMPDIR for its lifetime (the private temporary folder is made below it).
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::filesystem::path& dir);
  ~ScopedTmpDir();
  ScopedTmpDir(const ScopedTmpDir&) = delete;
  ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

// A disc made the current directory, with a private temporary folder of its own (TMPDIR), so that
// runs in parallel test processes never share "registry.zip". Restores both when it goes.
class ScopedTestDisc {
 public:
  ScopedTestDisc();
  ~ScopedTestDisc();
  ScopedTestDisc(const ScopedTestDisc&) = delete;
  ScopedTestDisc& operator=(const ScopedTestDisc&) = delete;

  const std::filesystem::path& root() const { return disc_.path(); }
  Registry registry;  // the disc's registry as written; tests change it before Sign
  void Sign(const TestKey& key = SigningKey()) { WriteSignature(root(), registry, key); }

 private:
  TempFolder disc_, tmp_;
  ScopedTmpDir tmpdir_{tmp_.path()};
  std::unique_ptr<ScopedCurrentDir> cd_;
};

}  // namespace verify_test

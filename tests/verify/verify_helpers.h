// Shared by the verification tests: the tests' signing keys, raw RSA blocks, Ed25519 signatures,
// temporary folders and small discs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/file_io.h"
#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"
#include "base/crypto.h"
#include "base/native_file.h"
#include "objstream/atom.h"
#include "verify/signing_key.h"
#include "verify/stop_signal.h"

namespace verify_test {

// A 512-bit key pair; numbers least significant byte first.
struct TestPrivateKey {
  RsaPublicKey public_key;
  std::vector<std::uint8_t> private_exponent;
  int bits = 512;
};

struct TestKey {
  TestPrivateKey key;
};

// Two different keys, made at configure time (test_keys.h).
const TestKey& SigningKey();
const TestKey& OtherKey();

struct TestEd25519Key {
  Ed25519PrivateKey private_key{};
  Ed25519PublicKey public_key{};
};

// Two different Ed25519 key pairs, made at configure time (test_keys.h).
const TestEd25519Key& Ed25519SigningKey();
const TestEd25519Key& Ed25519OtherKey();

// Writes "registry.sig.ed25519" into root: key's signature of root's "registry.sig" as it is now.
void WriteEd25519Signature(const std::filesystem::path& root, const TestEd25519Key& key = Ed25519SigningKey());

// The plain block as the encrypting side lays it out, least significant byte first: data, a zero
// byte, padding (255 for type 1, 1..253 for type 2) up to byte 61, the type at 62, zero at 63.
std::vector<std::uint8_t> PlainBlock(std::span<const std::uint8_t> data, int block_type);
// m ^ d mod n for the little-endian plain value m, as 64 little-endian bytes.
std::vector<std::uint8_t> RawBlock(const TestKey& key, std::span<const std::uint8_t> plain);
// The signature file of content: blocks of type 1 carrying bytes_per_block bytes each (the last
// one the rest). The encrypting side writes 53 a block; fewer make a signature that the
// decryption must refuse.
std::string SignatureOf(std::string_view content, const TestKey& key, std::size_t bytes_per_block = 53);

std::vector<std::uint8_t> Bytes(std::string_view text);
// Creates the parent folders as needed; both throw when the file cannot be written or read.
inline void WriteFile(const std::filesystem::path& path, std::string_view content) {
  test_fixtures::WriteFileBytes(path, content);
}
inline std::string ReadFile(const std::filesystem::path& path) { return test_fixtures::ReadFileBytes(path); }

using test_fixtures::ScopedCurrentDir;
using test_fixtures::TempFolder;

// The files of a small disc: the important files and a few others, in folders.
void WriteDiscFiles(const std::filesystem::path& root);

using Registry = std::vector<std::pair<std::string, std::string>>;
// The registry of the disc as it is now: ListCDFiles with the digest texts (">" keys: "0").
Registry DiscRegistry(const std::filesystem::path& root);
// Writes "registry.sig" and "keyspace.pub" into root for the registry, built step by step in the
// test: the object stream writer, an archive encrypted with the registry password, RSA blocks.
void WriteSignature(const std::filesystem::path& root, const Registry& registry, const TestKey& key);
// The same for any object in place of the registry map, and with more entries (name, content) in
// the archive after "registry.raw".
void WriteSignatureOf(const std::filesystem::path& root, const TObject& registry, const TestKey& key,
                      const Registry& more_entries = {});
// The registry archive that these signatures carry: "registry.raw" with the object, then the
// more entries, each encrypted with the registry password.
std::string RegistryArchive(const TObject& registry, const Registry& more_entries = {});

// A stand-in for the main thread's event loop: posted calls wait in a queue until pumped, on the
// thread that pumps.
class FakeMainLoop {
 public:
  PostToMainThread Poster();
  // Runs the queued calls; true when there were any.
  bool Pump();
  void WaitForPost();
  // Pumps until the condition holds (looked at after each round) or the limit has passed; true
  // when it held.
  bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;
  };
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Sets the temporary root for its lifetime (the private temporary folder is made below it).
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::filesystem::path& dir) : env_(test_fixtures::kTempRootVariable, PathToUtf8(dir)) {}

 private:
  test_fixtures::ScopedEnv env_;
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

#include "verify/verify_helpers.h"

#include <memory>
#include <random>
#include <stdexcept>

#include "base/crypto.h"
#include "build_settings.h"
#include "fixtures/hex.h"
#include "fixtures/zip_writing.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "verify/autorun_check.h"
#include "verify/file_digest.h"
#include "test_keys.h"
#include "verify/key_file.h"

namespace fs = std::filesystem;

namespace verify_test {

namespace {

// Reads the digits in pairs from the end, which gives the least significant byte first. With an
// odd count the leading digit stands alone: "10001" gives 01, 00, 01. Only hex digits are
// expected, in either case.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::vector<std::uint8_t> bytes;
  for (std::size_t end = hex.size(); end > 0; end = end >= 2 ? end - 2 : 0)
    bytes.push_back(static_cast<std::uint8_t>((end >= 2 ? digit(hex[end - 2]) * 16 : 0) + digit(hex[end - 1])));
  return TrimNumber(std::move(bytes));
}

TestKey MakeKey(const test_keys::HexKey& hex) {
  TestKey key;
  key.key.public_key = {FromHex(hex.modulus), FromHex(hex.public_exponent)};
  key.key.private_exponent = FromHex(hex.private_exponent);
  return key;
}

TestEd25519Key MakeEd25519Key(const test_keys::HexEd25519Key& hex) {
  return {test_fixtures::HexArray<32>(hex.private_key), test_fixtures::HexArray<32>(hex.public_key)};
}

}  // namespace

const TestEd25519Key& Ed25519SigningKey() {
  static const TestEd25519Key key = MakeEd25519Key(test_keys::kEd25519Signing);
  return key;
}

const TestEd25519Key& Ed25519OtherKey() {
  static const TestEd25519Key key = MakeEd25519Key(test_keys::kEd25519Other);
  return key;
}

void WriteEd25519Signature(const fs::path& root, const TestEd25519Key& key) {
  const std::vector<std::uint8_t> signed_bytes = Bytes(ReadFile(root / "registry.sig"));
  const Ed25519Signature signature = Ed25519Sign(key.private_key, signed_bytes);
  WriteFile(root / "registry.sig.ed25519", std::string(signature.begin(), signature.end()));
}

const TestKey& SigningKey() {
  static const TestKey key = MakeKey(test_keys::kSigning);
  return key;
}

const TestKey& OtherKey() {
  static const TestKey key = MakeKey(test_keys::kOther);
  return key;
}

std::vector<std::uint8_t> PlainBlock(std::span<const std::uint8_t> data, int block_type) {
  static std::mt19937 random(std::random_device{}());
  std::vector<std::uint8_t> m(64, 0);
  std::copy(data.begin(), data.end(), m.begin());
  // Starts one past the data, so the byte in between stays zero as the separator. 53 data bytes
  // put the zero at 53 and padding at 54 to 61. Padding is never zero, and the data may have at
  // most 61 bytes.
  for (std::size_t i = data.size() + 1; i < 62; ++i)
    m[i] = block_type == 1 ? 255 : static_cast<std::uint8_t>(1 + random() % 253);
  m[62] = std::uint8_t(block_type);
  return m;
}

std::vector<std::uint8_t> RawBlock(const TestKey& key, std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> out = ModExpLittleEndian(plain, key.key.private_exponent, key.key.public_key.modulus);
  // A result with fewer bytes is filled up with zeros at its high end, so that every block takes
  // exactly 64 bytes and blocks can simply be joined.
  out.resize(64, 0);
  return out;
}

std::string SignatureOf(std::string_view content, const TestKey& key, std::size_t bytes_per_block) {
  std::string signature;
  for (std::size_t offset = 0; offset < content.size(); offset += bytes_per_block) {
    const std::vector<std::uint8_t> block = RawBlock(key, PlainBlock(Bytes(content.substr(offset, bytes_per_block)), 1));
    signature.append(block.begin(), block.end());
  }
  return signature;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

PostToMainThread FakeMainLoop::Poster() {
  // The state, not the loop: a launcher's waiter may post after the loop has gone.
  return [state = state_](std::function<void()> call) {
    {
      std::lock_guard lock(state->mutex);
      state->queue.push_back(std::move(call));
    }
    state->posted.notify_all();
    return true;
  };
}

bool FakeMainLoop::Pump() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(state_->mutex);
    calls.swap(state_->queue);
  }
  for (auto& call : calls) call();
  return !calls.empty();
}

void FakeMainLoop::WaitForPost() {
  std::unique_lock lock(state_->mutex);
  state_->posted.wait(lock, [&] { return !state_->queue.empty(); });
}

bool FakeMainLoop::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const bool pumped = Pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!pumped) {
      std::unique_lock lock(state_->mutex);
      state_->posted.wait_for(lock, std::chrono::milliseconds(1), [&] { return !state_->queue.empty(); });
    }
  }
}

void WriteDiscFiles(const fs::path& root) {
  for (const std::string& name : ImportantFiles())
    WriteFile(test_fixtures::DiscFilePath(root, name), "content of " + name + "\n");
  WriteFile(root / "02_Contents/OrderForm.IT.pdf", "%PDF-1.4 order form\n");
  WriteFile(root / "05_Vellaro/data.zip", std::string(3000, 'z'));
  WriteFile(root / "07_HTML/0/0182.html", "<html>0182</html>\n");
  WriteFile(root / "07_HTML/0/0183.html", "<html>0183</html>\n");
  fs::create_directories(root / "05_Vellaro/Theme Booklets");
}

Registry DiscRegistry(const fs::path& root) {
  Registry registry;
  for (const std::string& name : ListCDFiles(root)) {
    if (name.starts_with('>')) {
      // Folder keys have no content to digest and get a fixed text.
      registry.emplace_back(name, "0");
      continue;
    }
    registry.emplace_back(name, FileDigestTextAt(test_fixtures::DiscFilePath(root, name)));
  }
  return registry;
}

void WriteSignature(const fs::path& root, const Registry& registry, const TestKey& key) {
  DMap map;
  for (const auto& [name, digest] : registry) map.Put(Atom::String(name), Atom::String(digest));
  WriteSignatureOf(root, map, key);
}

std::string RegistryArchive(const TObject& registry, const Registry& more_entries) {
  const std::string raw = WriteObjectBytes(&registry);
  const std::string password(build_settings::RegistryPassword);
  std::vector<test_fixtures::ZipEntrySpec> entries{{"registry.raw", raw, true, password}};
  for (const auto& [name, content] : more_entries) entries.push_back({name, content, true, password});
  return test_fixtures::ZipBytes(entries);
}

void WriteSignatureOf(const fs::path& root, const TObject& registry, const TestKey& key,
                      const Registry& more_entries) {
  WriteFile(root / "registry.sig", SignatureOf(RegistryArchive(registry, more_entries), key));

  TRSAKey rsa;
  rsa.modulus = key.key.public_key.modulus;
  rsa.exponent = key.key.public_key.exponent;
  const std::vector<std::uint8_t> keyfile =
      EncipherKeyFile(EncodeKeyLayer(rsa), build_settings::RegistryPassword);
  WriteFile(root / "keyspace.pub", std::string(keyfile.begin(), keyfile.end()));
}

ScopedTestDisc::ScopedTestDisc() {
  WriteDiscFiles(root());
  // Taken before any signing, so "registry.sig" and "keyspace.pub" do not become entries of the
  // registry.
  registry = DiscRegistry(root());
  cd_ = std::make_unique<ScopedCurrentDir>(root());
}

// Members go in reverse order: cd_ is the last one declared, so the old current directory is
// restored before the disc's folder is removed.
ScopedTestDisc::~ScopedTestDisc() = default;

}  // namespace verify_test

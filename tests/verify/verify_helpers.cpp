#include "verify/verify_helpers.h"

#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <zip.h>

#include "build_settings.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "verify/autorun_check.h"
#include "verify/file_digest.h"
#include "verify/key_file.h"

namespace fs = std::filesystem;

namespace verify_test {

namespace {

TestKey MakeKey() {
  GeneratedKey generated = GenerateSigningKey(512);
  return {generated.key, generated.private_pem, generated.public_pem};
}

}  // namespace

const TestKey& SigningKey() {
  static const TestKey key = MakeKey();
  return key;
}

const TestKey& OtherKey() {
  static const TestKey key = MakeKey();
  return key;
}

std::vector<std::uint8_t> PlainBlock(std::span<const std::uint8_t> data, int block_type) {
  std::vector<std::uint8_t> m(64, 0);
  std::copy(data.begin(), data.end(), m.begin());
  for (std::size_t i = data.size() + 1; i < 62; ++i) {
    std::uint8_t r = 0;
    while (block_type == 2 && (r < 1 || r > 253)) RAND_bytes(&r, 1);
    m[i] = block_type == 1 ? 255 : r;
  }
  m[62] = std::uint8_t(block_type);
  return m;
}

std::vector<std::uint8_t> RawBlock(const TestKey& key, std::span<const std::uint8_t> plain) {
  BIGNUM* m = BN_lebin2bn(plain.data(), int(plain.size()), nullptr);
  BIGNUM* d = BN_lebin2bn(key.key.private_exponent.data(), int(key.key.private_exponent.size()), nullptr);
  BIGNUM* n = BN_lebin2bn(key.key.public_key.modulus.data(), int(key.key.public_key.modulus.size()), nullptr);
  BIGNUM* c = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  if (BN_mod_exp(c, m, d, n, ctx) != 1) throw std::runtime_error("BN_mod_exp failed");
  std::vector<std::uint8_t> out(64);
  BN_bn2lebinpad(c, out.data(), int(out.size()));
  BN_CTX_free(ctx);
  BN_free(c);
  BN_free(n);
  BN_free(d);
  BN_free(m);
  return out;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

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

void WriteSignatureOf(const fs::path& root, const TObject& registry, const TestKey& key,
                      const Registry& more_entries) {
  const std::string raw = WriteObjectBytes(&registry);

  const fs::path zip_path = root / ".registry.zip";
  int error = 0;
  zip_t* zip = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open failed");
  zip_source_t* source = zip_source_buffer(zip, raw.data(), raw.size(), 0);
  const std::string password(build_settings::RegistryPassword);
  const auto add = [&](const std::string& name, zip_source_t* data) {
    const zip_int64_t index = zip_file_add(zip, name.c_str(), data, 0);
    if (index < 0 || zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
      throw std::runtime_error("cannot add " + name + " to the registry archive");
  };
  add("registry.raw", source);
  for (const auto& [name, content] : more_entries) add(name, zip_source_buffer(zip, content.data(), content.size(), 0));
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write the registry archive");
  const std::string archive = ReadFile(zip_path);
  fs::remove(zip_path);

  std::string signature;
  for (std::size_t offset = 0; offset < archive.size(); offset += 53) {
    const std::vector<std::uint8_t> data = Bytes(archive.substr(offset, 53));
    const std::vector<std::uint8_t> block = RawBlock(key, PlainBlock(data, 1));
    signature.append(block.begin(), block.end());
  }
  WriteFile(root / "registry.sig", signature);

  TRSAKey rsa;
  rsa.modulus = key.key.public_key.modulus;
  rsa.exponent = key.key.public_key.exponent;
  const std::vector<std::uint8_t> keyfile =
      EncipherKeyFile(EncodeKeyLayer(rsa), build_settings::RegistryPassword);
  WriteFile(root / "keyspace.pub", std::string(keyfile.begin(), keyfile.end()));
}

ScopedTestDisc::ScopedTestDisc() {
  WriteDiscFiles(root());
  registry = DiscRegistry(root());
  cd_ = std::make_unique<ScopedCurrentDir>(root());
}

ScopedTestDisc::~ScopedTestDisc() = default;

}  // namespace verify_test

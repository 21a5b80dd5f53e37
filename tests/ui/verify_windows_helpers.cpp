/*
 * Sets up a small signed disc for the verification windows' tests. ScopedDisc writes the files
 * first, signs them with the given key and then enters the folder, while TestKey supplies a pair
 * that the tests can share.
 */
#include "ui/verify_windows_helpers.h"

#include "fixtures/file_io.h"
#include "verify/autorun_check.h"
#include "publisher/disc_signing.h"

namespace fs = std::filesystem;

namespace verify_ui_test {

void WriteFile(const fs::path& path, const std::string& content) { test_fixtures::WriteFileBytes(path, content); }

std::string ReadFile(const fs::path& path) { return test_fixtures::ReadFileOrEmpty(path); }

ScopedDisc::ScopedDisc(const RsaPrivateKey& key) {
  fs::create_directories(root() / "tmp");
  for (const std::string& name : ImportantFiles())
    WriteFile(test_fixtures::DiscFilePath(disc_, name), "file " + name);
  WriteFile(disc_ / "02_Contents/OrderForm.IT.pdf", "order form");
  WriteFile(disc_ / "01_Readme/AdbeRdr812_it_IT.exe", "installer");
  // Signed last, so the signature is made over the files as they now stand; changing one
  // afterwards alters a signed disc.
  SignDisc(disc_, key);
  cd_ = std::make_unique<test_fixtures::ScopedCurrentDir>(disc_);
}

const GeneratedKey& TestKey() {
  static const GeneratedKey key = GenerateSigningKey(512);
  return key;
}

}  // namespace verify_ui_test

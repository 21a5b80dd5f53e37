// Shared by the tests of the status and wrong-CD windows: a signed disc made the current
// directory, and a signing key made once per process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"
#include "publisher/signing_keys.h"

namespace verify_ui_test {

// Creates the parent folders as needed; throws when the file cannot be written.
void WriteFile(const std::filesystem::path& path, const std::string& content);
// "" when the file cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A signed disc in a temporary folder made the current directory, with a private temporary
// folder of its own (TMPDIR). Restores both when it goes.
class ScopedDisc {
 public:
  explicit ScopedDisc(const RsaPrivateKey& key);
  ScopedDisc(const ScopedDisc&) = delete;
  ScopedDisc& operator=(const ScopedDisc&) = delete;

  const std::filesystem::path& disc() const { return disc_; }
  const std::filesystem::path& root() const { return folder_.path(); }

 private:
  // Given back in the reverse order: the current directory, TMPDIR, then the folder is removed.
  test_fixtures::TempFolder folder_;
  std::filesystem::path disc_ = folder_.path() / "disc";
  test_fixtures::ScopedEnv tmpdir_{"TMPDIR", (folder_.path() / "tmp").string()};
  std::unique_ptr<test_fixtures::ScopedCurrentDir> cd_;
};

// A 512-bit key pair, generated once per process.
const GeneratedKey& TestKey();

}  // namespace verify_ui_test

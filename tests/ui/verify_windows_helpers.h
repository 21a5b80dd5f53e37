// Shared by the tests of the status and wrong-CD windows: a signed disc made the current
// directory, and a signing key made once per process.
#pragma once

#include <filesystem>
#include <string>

#include "verify/signing_key.h"

namespace verify_ui_test {

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

// A signed disc in a temporary folder made the current directory, with a private temporary
// folder of its own (TMPDIR). Restores both when it goes.
class ScopedDisc {
 public:
  explicit ScopedDisc(const RsaPrivateKey& key);
  ~ScopedDisc();
  ScopedDisc(const ScopedDisc&) = delete;
  ScopedDisc& operator=(const ScopedDisc&) = delete;

  const std::filesystem::path& disc() const { return disc_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_, disc_, previous_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

// A 512-bit key pair, generated once per process.
const GeneratedKey& TestKey();

}  // namespace verify_ui_test

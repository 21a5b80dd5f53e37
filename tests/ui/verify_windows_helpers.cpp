#include "ui/verify_windows_helpers.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "verify/autorun_check.h"
#include "verify/disc_signing.h"

namespace fs = std::filesystem;

namespace verify_ui_test {

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ScopedDisc::ScopedDisc(const RsaPrivateKey& key) {
  std::string pattern = (fs::temp_directory_path() / "verify-ui-XXXXXX").string();
  root_ = ::mkdtemp(pattern.data());
  const char* old = std::getenv("TMPDIR");
  if (old) old_tmpdir_ = old;
  had_tmpdir_ = old != nullptr;
  fs::create_directories(root_ / "tmp");
  ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  disc_ = root_ / "disc";
  for (std::string name : ImportantFiles()) {
    for (char& c : name)
      if (c == '\\') c = '/';
    WriteFile(disc_ / name, "file " + name);
  }
  WriteFile(disc_ / "02_Contents/OrderForm.IT.pdf", "order form");
  WriteFile(disc_ / "01_Readme/AdbeRdr812_it_IT.exe", "installer");
  SignDisc(disc_, key);
  previous_ = fs::current_path();
  fs::current_path(disc_);
}

ScopedDisc::~ScopedDisc() {
  fs::current_path(previous_);
  if (had_tmpdir_) {
    ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  std::error_code ec;
  fs::remove_all(root_, ec);
}

const GeneratedKey& TestKey() {
  static const GeneratedKey key = GenerateSigningKey(512);
  return key;
}

}  // namespace verify_ui_test

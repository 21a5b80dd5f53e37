// Gives a test process a temporary folder of its own: ctest runs test processes in parallel, and
// the program's fixed temporary names ("qz*.pdf") would collide between them. TMPDIR points to a
// fresh folder for the life of the process (and of the tools it starts); the folder is removed at
// the end. XDG_RUNTIME_DIR is unset, so that the private folder is made below TMPDIR.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ProcessTempDir {
 public:
  ProcessTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/verbaluce-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      setenv("TMPDIR", path_.c_str(), 1);
    }
    // The user's runtime folder would hold the private folder instead, shared by every test process.
    unsetenv("XDG_RUNTIME_DIR");
  }
  ~ProcessTempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ProcessTempDir(const ProcessTempDir&) = delete;
  ProcessTempDir& operator=(const ProcessTempDir&) = delete;

 private:
  std::string path_;
};

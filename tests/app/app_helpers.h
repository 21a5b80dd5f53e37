// Test fixtures of the start program's core: a temporary disc folder as the current directory,
// a private TMPDIR, the recording shell, and ZIP archives made with libzip.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"

namespace fs = std::filesystem;

// One launch recorded by tests/fixtures/record-shell.sh.
struct Launch {
  std::string workdir;  // physical path
  std::string verb;
  std::string file;
  bool operator==(const Launch&) const = default;
};
void PrintTo(const Launch& launch, std::ostream* os);

// Sandbox layout: ROOT/disc (the current directory while the sandbox lives), ROOT/tmp (TMPDIR),
// ROOT/shell.log. The destructor restores the current directory and the environment, clears
// CheckFailed and the termination request, and removes ROOT.
class AppSandbox : public ::testing::Test {
 protected:
  AppSandbox();
  ~AppSandbox() override;

  const fs::path& root() const { return root_; }
  const fs::path& disc() const { return disc_; }
  const fs::path& tmpdir() const { return tmpdir_; }
  // The private temporary folder that GetTempDir makes under tmpdir().
  fs::path TempFolder() const;

  // Creates a file (UTF-8 relative path with "/") under the disc with the given content.
  void AddDiscFile(const std::string& relative, std::string_view content = "x");

  std::vector<Launch> Launches() const;

  // Names of all files and folders under dir, relative to it, sorted.
  static std::vector<std::string> Tree(const fs::path& dir);
  // "" when the file cannot be read.
  static std::string ReadFile(const fs::path& file);
  // Creates the parent folders as needed; throws when the file cannot be written.
  static void WriteFile(const fs::path& file, std::string_view content);

 private:
  // Given back in the reverse order: the current directory, the environment, then ROOT goes.
  test_fixtures::TempFolder folder_;
  fs::path root_ = fs::canonical(folder_.path());
  fs::path disc_ = root_ / "disc", tmpdir_ = root_ / "tmp", log_ = root_ / "shell.log";
  test_fixtures::ScopedEnv tmpdir_env_{"TMPDIR", tmpdir_.string()};
  test_fixtures::ScopedEnv shell_env_{"VERBALUCE_SHELL", VERBALUCE_TEST_SOURCE_DIR "/tests/fixtures/record-shell.sh"};
  test_fixtures::ScopedEnv shell_log_env_{"VERBALUCE_SHELL_LOG", log_.string()};
  std::unique_ptr<test_fixtures::ScopedCurrentDir> cd_;
};

// Writes a ZIP archive whose entries are (raw name, content), stored uncompressed.
void MakeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries);

// Gives a test process a temporary folder of its own: ctest runs test processes in parallel, and
// the program's fixed temporary names ("qz*.pdf") would collide between them. The temporary root
// (TMPDIR, or TMP on Windows) points to a fresh folder for the life of the process (and of the
// tools it starts); the folder is removed at the end.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "base/native_file.h"
#include "base/process.h"
#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"

class ProcessTempDir {
 public:
  ProcessTempDir() {
    const std::optional<std::string> base = EnvironmentVariable(test_fixtures::kTempRootVariable);
    const std::filesystem::path parent =
        base && !base->empty() ? PathFromUtf8(*base) : std::filesystem::temp_directory_path();
    folder_ = std::make_unique<test_fixtures::TempFolder>(parent, "verbaluce-test");
    env_ = std::make_unique<test_fixtures::ScopedEnv>(test_fixtures::kTempRootVariable, PathToUtf8(folder_->path()));
  }
  ProcessTempDir(const ProcessTempDir&) = delete;
  ProcessTempDir& operator=(const ProcessTempDir&) = delete;

 private:
  // The environment is given back before the folder goes.
  std::unique_ptr<test_fixtures::TempFolder> folder_;
  std::unique_ptr<test_fixtures::ScopedEnv> env_;
};

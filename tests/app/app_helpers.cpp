/*
 * Gives each test its own disc folder, temporary folder and shell log, and reads back what the
 * tested code left there. The member initialisers set the environment before the constructor body
 * creates the folders and enters the disc. The process-wide CheckFailed flag and termination
 * request are reset on both sides of a test, so neither leaks into the next. MakeZip stands apart
 * and builds archives through libzip.
 */
#include "app/app_helpers.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "app/termination.h"
#include "fixtures/file_io.h"
#include "verify/check_failed.h"

// GoogleTest calls this to show a Launch in a failure message.
void PrintTo(const Launch& launch, std::ostream* os) {
  *os << "{" << launch.workdir << " | " << launch.verb << " | " << launch.file << "}";
}

AppSandbox::AppSandbox() {
  fs::create_directories(disc_);
  fs::create_directories(tmpdir_);
  // Entered only now because the folder has to exist first.
  cd_ = std::make_unique<test_fixtures::ScopedCurrentDir>(disc_);
  CheckFailed = false;
  ResetTerminationRequest();
}

AppSandbox::~AppSandbox() {
  CheckFailed = false;
  ResetTerminationRequest();
}

fs::path AppSandbox::TempFolder() const {
  return tmpdir_ / ("verbaluce-" + std::to_string(geteuid()));
}

void AppSandbox::AddDiscFile(const std::string& relative, std::string_view content) {
  const fs::path file = disc_ / relative;
  fs::create_directories(file.parent_path());
  WriteFile(file, content);
}

// Each log line holds three fields separated by tabs; the last takes the rest of the line. A
// missing log gives an empty list.
std::vector<Launch> AppSandbox::Launches() const {
  std::vector<Launch> launches;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    Launch launch;
    std::istringstream fields(line);
    std::getline(fields, launch.workdir, '\t');
    std::getline(fields, launch.verb, '\t');
    std::getline(fields, launch.file);
    launches.push_back(launch);
  }
  return launches;
}

std::vector<std::string> AppSandbox::Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  // Directory iteration has no fixed order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string AppSandbox::ReadFile(const fs::path& file) { return test_fixtures::ReadFileOrEmpty(file); }

void AppSandbox::WriteFile(const fs::path& file, std::string_view content) {
  test_fixtures::WriteFileBytes(file, content);
}

void MakeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create " + file.string());
  for (const auto& [name, content] : entries) {
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so entries
    // must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    // The archive owns the source once it is added; only a failed add leaves it to be freed here.
    if (index < 0) zip_source_free(source);
    if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_CM_STORE, 0) != 0) {
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (zip_close(archive) != 0) {
    // A failed zip_close does not free the archive, so it is discarded here.
    zip_discard(archive);
    throw std::runtime_error("cannot write " + file.string());
  }
}

#include "verify/registry_archive.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "base/errors.h"
#include "fixtures/failure.h"
#include "publisher/registry_signing.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;

namespace {

constexpr const char* kPass = "verbaluce-cd";

class RegistryArchiveTest : public ::testing::Test {
 protected:
  // An archive made with libzip directly: the entries' names and contents, encrypted or not.
  void MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries, const char* password) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
      contents.push_back(content);
      zip_source_t* source = zip_source_buffer(zip, contents.back().data(), contents.back().size(), 0);
      const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
      ASSERT_GE(index, 0);
      if (password) {
        ASSERT_EQ(zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password), 0);
      }
    }
    ASSERT_EQ(zip_close(zip), 0);
  }

  std::string UnpackError() {
    return test_fixtures::MessageOf([&] { UnpackRegistry(archive, target, kPass); });
  }

  TempFolder folder;
  fs::path archive = folder.path() / "registry.zip";
  fs::path out = folder.path() / "out";
  fs::path target = out / "run.raw";
  std::list<std::string> contents;

  void SetUp() override { fs::create_directories(out); }
};

TEST_F(RegistryArchiveTest, PackedRegistryUnpacksWithThePassword) {
  const std::string raw(5000, 'r');
  WriteFile(folder.path() / "input.raw", raw);
  PackRegistry(folder.path() / "input.raw", "registry.raw", archive, kPass);
  UnpackRegistry(archive, target, kPass);
  EXPECT_EQ(ReadFile(target), raw);
  EXPECT_EQ(UnpackError(), "(no error)");  // replaces the earlier file

  // A wrong password fails and leaves no half-written file.
  fs::remove(target);
  EXPECT_THROW(UnpackRegistry(archive, target, "other-passwd"), Error);
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(RegistryArchiveTest, PackedArchiveIsReadByTheStandardUnzipTool) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip tool";
  WriteFile(folder.path() / "input.raw", "registry bytes");
  PackRegistry(folder.path() / "input.raw", "registry.raw", archive, kPass);
  const std::string command = "unzip -qq -P " + std::string(kPass) + " -d '" + out.string() + "' '" +
                              archive.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(out / "registry.raw"), "registry bytes");
}

// Another entry written beside the registry could stand in for a file that the program takes
// from the temporary folder later (a printed copy, "qz0104.pdf"): only the registry is written.
TEST_F(RegistryArchiveTest, WritesTheRegistryEntryOnlyAndNothingElse) {
  MakeArchive({{"qz0104.pdf", "planted"},
               {"sub/registry.raw", "not at the root"},
               {"../../escape.txt", "two"},
               {"REGISTRY.RAW", "the registry"},
               {"registry.raw.bak", "three"},
               {"folder/", ""}},
              kPass);
  UnpackRegistry(archive, target, kPass);
  EXPECT_EQ(ReadFile(target), "the registry");
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    written.push_back(fs::relative(entry.path(), folder.path()).string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"out", "out/run.raw", "registry.zip"}));
}

TEST_F(RegistryArchiveTest, AnArchiveWithoutTheRegistryFails) {
  MakeArchive({{"qz0104.pdf", "planted"}, {"sub/registry.raw", "not at the root"}}, kPass);
  EXPECT_EQ(UnpackError(), "Cannot unpack archive " + archive.string() + ": the archive holds no registry.raw");
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(RegistryArchiveTest, MissingEmptyAndDamagedArchivesFail) {
  EXPECT_EQ(UnpackError(), "Cannot open file " + archive.string() + ": No such file or directory");
  WriteFile(archive, "");
  EXPECT_EQ(UnpackError(), "Cannot unpack archive " + archive.string() + ": the archive is empty");
  WriteFile(archive, std::string(300, 'x'));
  EXPECT_EQ(UnpackError(), "Cannot unpack archive " + archive.string() + ": Not a zip archive");
  MakeArchive({}, nullptr);
  EXPECT_NE(UnpackError(), "(no error)");
}

}  // namespace

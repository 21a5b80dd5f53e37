/*
 * Checks that the password-protected registry archive unpacks into a folder and that bad archives
 * are refused with a clear message. Archives come from the publisher's own packing code where it
 * is built, otherwise from a zip-writing fixture that can give entries arbitrary names. Each test
 * starts with an empty output folder and no archive.
 */
#include "verify/registry_archive.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "fixtures/failure.h"
#include "fixtures/zip_writing.h"
#include "verify/verify_helpers.h"
#if VERBALUCE_HAS_PUBLISHER
#include "publisher/registry_signing.h"
#endif

namespace fs = std::filesystem;
using namespace verify_test;

namespace {

constexpr const char* kPass = "verbaluce-cd";

class RegistryArchiveTest : public ::testing::Test {
 protected:
  // An archive of the entries' names and contents, deflated, encrypted or not.
  void MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries, const char* password) {
    std::vector<test_fixtures::ZipEntrySpec> specs;
    // A null password stands for no encryption and must become "" here, since a std::string cannot
    // be made from a null pointer.
    for (const auto& [name, content] : entries) specs.push_back({name, content, true, password ? password : ""});
    test_fixtures::WriteZip(archive, specs);
  }

  std::string UnpackError() {
    // Gives "(no error)" when the unpacking succeeds, so tests can use it for both results.
    return test_fixtures::MessageOf([&] { UnpackRegistry(archive, out, kPass); });
  }

  TempFolder folder;
  fs::path archive = folder.path() / "registry.zip";
  fs::path out = folder.path() / "out";

  void SetUp() override { fs::create_directories(out); }
};

#if VERBALUCE_HAS_PUBLISHER
TEST_F(RegistryArchiveTest, PackedRegistryUnpacksWithThePassword) {
  const std::string raw(5000, 'r');
  WriteFile(folder.path() / "input.raw", raw);
  PackRegistry(folder.path() / "input.raw", "registry.raw", archive, kPass);
  UnpackRegistry(archive, out, kPass);
  EXPECT_EQ(ReadFile(out / "registry.raw"), raw);
  EXPECT_EQ(UnpackError(), "(no error)");  // replaces the earlier file

  // A wrong password fails and leaves no half-written file.
  fs::remove(out / "registry.raw");
  EXPECT_THROW(UnpackRegistry(archive, out, "other-passwd"), Error);
  EXPECT_FALSE(fs::exists(out / "registry.raw"));
}

TEST_F(RegistryArchiveTest, PackedArchiveIsReadByTheStandardUnzipTool) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip tool";
  WriteFile(folder.path() / "input.raw", "registry bytes");
  PackRegistry(folder.path() / "input.raw", "registry.raw", archive, kPass);
  // The quotes keep paths with spaces in one piece. The password is passed on the command line so
  // that unzip does not stop to ask for it.
  const std::string command = "unzip -qq -P " + std::string(kPass) + " -d '" + out.string() + "' '" +
                              archive.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(out / "registry.raw"), "registry bytes");
}
#endif

TEST_F(RegistryArchiveTest, WritesEveryEntryByItsBaseNameIntoTheFolder) {
  // Only the part after the last slash names the output file. "folder/" has nothing after it, so
  // it creates neither a file nor a folder.
  MakeArchive({{"registry.raw", "one"}, {"../../escape.txt", "two"}, {"sub/dir/inner.txt", "three"}, {"folder/", ""}},
              kPass);
  UnpackRegistry(archive, out, kPass);
  EXPECT_EQ(ReadFile(out / "registry.raw"), "one");
  EXPECT_EQ(ReadFile(out / "escape.txt"), "two");
  EXPECT_EQ(ReadFile(out / "inner.txt"), "three");
  EXPECT_FALSE(fs::exists(folder.path() / "escape.txt"));
  EXPECT_FALSE(fs::exists(out / "sub"));
  EXPECT_FALSE(fs::exists(out / "folder"));
}

TEST_F(RegistryArchiveTest, MissingEmptyAndDamagedArchivesFail) {
  // No archive has been written yet, so this first call meets a missing file. Each later step
  // replaces the archive, which makes the order matter.
  EXPECT_EQ(UnpackError(), "Cannot open file " + archive.string() + ": No such file or directory");
  WriteFile(archive, "");
  EXPECT_EQ(UnpackError(), "Cannot unpack archive " + archive.string() + ": the archive is empty");
  WriteFile(archive, std::string(300, 'x'));
  EXPECT_EQ(UnpackError(), "Cannot unpack archive " + archive.string() + ": Not a zip archive");
  MakeArchive({}, nullptr);
  // A zip without entries must fail too, but the wording is left open.
  EXPECT_NE(UnpackError(), "(no error)");
}

}  // namespace

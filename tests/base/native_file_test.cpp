// Files by native path: binary reads and writes, the refusals of the open modes, renames that
// say whether they replace, unique names, and paths made from UTF-8.
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/native_file.h"
#include "base/process.h"
#include "fixtures/file_io.h"
#include "fixtures/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Works on real files in a temporary folder that every test of the fixture gets anew. The file
// calls report through an std::error_code passed in by the test, and a refused open also hands
// back a NativeFile that is not open, so both are checked. The round trip ends the scope of the
// writing object before it opens the same path for reading. The last two tests need no folder of
// their own: one converts a path, the other starts this test program as a child.
class NativeFileTest : public ::testing::Test {
 protected:
  // A member, so it outlives the NativeFile objects local to a test body.
  test_fixtures::TempFolder folder_;
  fs::path Path(const char* name) const { return folder_.path() / name; }
};

// A view into the string's memory and not a copy: the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(NativeFileTest, WritesAndReadsEveryByteUnchanged) {
  // Line ends and the end-of-file character of text modes must pass untouched.
  const std::string bytes("A\r\nB\x1A" "C\n\0D", 9);
  std::error_code error;
  {
    NativeFile out = NativeFile::Open(Path("f"), NativeFile::Mode::CreateOwnerOnly, error);
    ASSERT_FALSE(error) << error.message();
    out.Write(Bytes(bytes), error);
    ASSERT_FALSE(error);
  }
  NativeFile in = NativeFile::Open(Path("f"), NativeFile::Mode::ReadRegular, error);
  ASSERT_FALSE(error);
  EXPECT_EQ(in.Size(error), bytes.size());
  std::vector<std::uint8_t> buffer(64);
  EXPECT_EQ(in.Read(buffer, error), bytes.size());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 9), bytes);
  std::uint8_t two[2];
  EXPECT_EQ(in.ReadAt(4, two, error), 2u);
  EXPECT_EQ(two[0], 0x1A);
  EXPECT_EQ(in.Seek(-2, SeekOrigin::End, error), 7);
  EXPECT_EQ(in.Read(buffer, error), 2u);
  // From memory when the system can tell (the file was just written); never beyond the end.
  std::uint8_t three[3] = {};
  if (in.ReadAtIfCached(3, three)) EXPECT_EQ(std::string(three, three + 3), bytes.substr(3, 3));
  std::uint8_t past[4];
  EXPECT_FALSE(in.ReadAtIfCached(7, past));
}

TEST_F(NativeFileTest, OpenModesRefuseWhatTheyMustNotRead) {
  fs::create_directory(Path("dir"));
  test_fixtures::WriteFileBytes(Path("file"), "x");
#ifndef _WIN32  // links need rights on Windows that a test does not have, and pipes are POSIX's
  fs::create_symlink(Path("file"), Path("link"));
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
#endif
  struct Case {
    const char* name;
    NativeFile::Mode mode;
    std::errc expected;
  } cases[] = {
      {"missing", NativeFile::Mode::Read, std::errc::no_such_file_or_directory},
      {"dir", NativeFile::Mode::Read, std::errc::is_a_directory},
      {"dir", NativeFile::Mode::ReadRegular, std::errc::is_a_directory},
      {"dir", NativeFile::Mode::ReadCheckedRegular, std::errc::is_a_directory},
      {"missing", NativeFile::Mode::ReadCheckedRegular, std::errc::no_such_file_or_directory},
#ifndef _WIN32
      {"pipe", NativeFile::Mode::ReadRegular, std::errc::invalid_argument},
      // Without a test before the open: a pipe does not make it block, and is refused after it.
      {"pipe", NativeFile::Mode::ReadCheckedRegular, std::errc::invalid_argument},
      {"link", NativeFile::Mode::CreateOwnerOnly, std::errc::too_many_symbolic_link_levels},
#endif
  };
  for (const Case& c : cases) {
    std::error_code error;
    const NativeFile file = NativeFile::Open(Path(c.name), c.mode, error);
    EXPECT_EQ(error, c.expected) << c.name;
    EXPECT_FALSE(file.IsOpen()) << c.name;
  }
  EXPECT_EQ(test_fixtures::ReadFileBytes(Path("file")), "x") << "the link's target is untouched";
}

TEST_F(NativeFileTest, ARenameReplacesOnlyWhenAllowed) {
  test_fixtures::WriteFileBytes(Path("a"), "new");
  test_fixtures::WriteFileBytes(Path("b"), "old");
  std::error_code error;
  RenameFile(Path("a"), Path("b"), false, error);
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(test_fixtures::ReadFileBytes(Path("a")), "new");
  EXPECT_EQ(test_fixtures::ReadFileBytes(Path("b")), "old");
  // error still holds file_exists from the refused call, so a successful rename has to clear it.
  RenameFile(Path("a"), Path("b"), true, error);
  EXPECT_FALSE(error);
  EXPECT_FALSE(fs::exists(Path("a")));
  EXPECT_EQ(test_fixtures::ReadFileBytes(Path("b")), "new");
}

TEST_F(NativeFileTest, UniqueFilesGetNamesOfTheirOwn) {
  std::set<fs::path> names;
  // Keeps the earlier files open while the later names are being made.
  std::vector<NativeFile> files;
  for (int i = 0; i < 5; ++i) {
    fs::path created;
    std::error_code error;
    files.push_back(CreateUniqueFile(folder_.path(), ".part-", 0600, created, error));
    ASSERT_FALSE(error);
    EXPECT_EQ(created.parent_path(), folder_.path());
    EXPECT_TRUE(PathToUtf8(created.filename()).starts_with(".part-"));
    names.insert(created);
  }
  // A repeated name would collapse in the set and lower the count.
  EXPECT_EQ(names.size(), 5u);
}

TEST(NativePath, MadeFromUtf8AndBack) {
  const std::string name = "07_HTML/citt\xC3\xA0 \xE2\x80\x99.html";
  EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
  EXPECT_EQ(PathToUtf8(PathFromUtf8(name).filename()), "citt\xC3\xA0 \xE2\x80\x99.html");
}

TEST(StartProgram, TellsWhetherTheProgramCouldBeStarted) {
  // This test program itself, told to run no test, is a program that ends at once everywhere.
  const std::vector<std::string> self = {PathToUtf8(ExecutablePath()), "--gtest_filter=-*"};
  EXPECT_TRUE(StartProgram(self, {}, true));
  EXPECT_TRUE(StartProgram(self, {}, false));
  EXPECT_FALSE(StartProgram({PathToUtf8(fs::temp_directory_path() / "nonexistent" / "program")}, {}, true));
  EXPECT_FALSE(StartProgram({PathToUtf8(fs::temp_directory_path() / "nonexistent" / "program")}, {}, false));
  // A program that exists still fails to start when its starting folder is missing.
  EXPECT_FALSE(StartProgram(self, fs::temp_directory_path() / "nonexistent" / "folder", true));
  EXPECT_FALSE(StartProgram({}, {}, true));
}

}  // namespace

namespace {

// Names that Windows would not take for the plain names they look like: a stream of another file,
// a name it shortens, a device. The path boundary refuses them there as it refuses "..".
TEST(IsPlainName, RefusesWhatWindowsWouldReadOtherwise) {
  for (const char* name : {"default.css", "Theme Booklets", "0182.html", "CONSOLE.txt", "COM10", "qz0182.pdf"})
    EXPECT_TRUE(IsPlainName(name)) << name;
  for (const char* name : {"data.zip:stream", "setup.exe.", "setup.exe ", "CON", "con.html", "NUL.txt", "COM1.html",
                           "lpt9", "AUX .txt"}) {
#ifdef _WIN32
    EXPECT_FALSE(IsPlainName(name)) << name;
#else
    EXPECT_TRUE(IsPlainName(name)) << name;
#endif
  }
}

}  // namespace

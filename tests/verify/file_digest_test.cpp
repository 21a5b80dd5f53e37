/*
 * Tests the digest text in layers: raw MD5 first, then the text form of a digest under a mask,
 * then files on disk. The file tests build their expected values from the in-memory functions that
 * the earlier tests pin to literals, so a break in those shows up in the early tests too. The last
 * tests cover names that give no digest: directories, special files and paths leading out of the
 * disc.
 */
#include "verify/file_digest.h"

#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "build_settings.h"
#include "fixtures/failure.h"
#include "fixtures/hex.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;

using test_fixtures::ToHex;

namespace {

TEST(Md5, MatchesTheTestSuiteOfRfc1321) {
  // The lengths matter: 62 bytes leave no room for the padding in the first 64-byte block, and 80
  // bytes fill more than one block.
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(ToHex(Md5::Of(input)), expected) << input;
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
  const std::string text(5000, 'x');
  Md5 md5;
  // Seven divides neither 64 nor 5000, so pieces straddle MD5's blocks and the last one holds only
  // 2 bytes.
  for (std::size_t i = 0; i < text.size(); i += 7) md5.Update(text.data() + i, std::min<std::size_t>(7, text.size() - i));
  EXPECT_EQ(md5.Final(), Md5::Of(text));
}

// The text length varies: 0x0A gives "A" and 0x00 gives "0", while 0xFF and 0x10 take two digits.
TEST(DigestText, WritesMaskedBytesWithoutLeadingZeros) {
  Md5Digest digest{};
  digest.fill(0x01);
  digest[0] = 0x0A;
  digest[1] = 0x00;
  digest[2] = 0xFF;
  digest[3] = 0x10;
  EXPECT_EQ(DigestText(digest, 0), "A0FF10111111111111");

  // The same bytes under a mask: each byte is combined with the mask before it is written.
  Md5Digest masked = digest;
  // XOR undoes itself: 0x0A is stored as 0xAF, and the mask 0xA5 turns it back into 0x0A.
  for (auto& b : masked) b ^= 0xA5;
  EXPECT_EQ(DigestText(masked, 0xA5), "A0FF10111111111111");

  // The two extremes: one digit per byte gives 16 characters, two give 32.
  Md5Digest all_mask{};
  all_mask.fill(0x5C);
  EXPECT_EQ(DigestText(all_mask, 0x5C), "0000000000000000");
  Md5Digest top{};
  top.fill(0xFF);
  EXPECT_EQ(DigestText(top, 0), std::string(32, 'F'));
}

class FileDigestTextTest : public ::testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(FileDigestTextTest, DigestsTheWholeFileWithTheBuildsMask) {
  // Sizes around the 1024-byte pieces and the read buffer.
  for (std::size_t size : {std::size_t(0), std::size_t(1023), std::size_t(1025), std::size_t(256 * 1024 + 3)}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = char(i * 31 + 7);
    WriteFile(folder.path() / "f.bin", content);
    EXPECT_EQ(FileDigestTextAt(folder.path() / "f.bin"), DigestText(Md5::Of(content), build_settings::DigestMask))
        << size;
  }
}

TEST_F(FileDigestTextTest, DirectoryGivesZero) {
  fs::create_directories(folder.path() / "sub");
  // No file's text can equal this, since 16 bytes give at least 16 characters.
  EXPECT_EQ(FileDigestTextAt(folder.path() / "sub"), "0");
}

TEST_F(FileDigestTextTest, DiscRelativeNameResolvesAgainstTheCurrentDirectory) {
  WriteFile(folder.path() / "07_HTML/default.css", "body{}");
  ScopedCurrentDir cd(folder.path());
  EXPECT_EQ(FileDigestText("07_HTML\\default.css"), DigestText(Md5::Of("body{}"), build_settings::DigestMask));
  EXPECT_EQ(FileDigestText("07_HTML"), "0");
}

#ifndef _WIN32
TEST_F(FileDigestTextTest, UnreadableNamesRaiseErrorsNamingThePath) {
  const fs::path fifo = folder.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Links are followed to what they point at, yet the error names the link. A plain blocking open
  // of the pipe would hang without a writer, and /dev/zero never ends.
  fs::create_symlink(fifo, folder.path() / "link-to-pipe");
  fs::create_symlink("/dev/zero", folder.path() / "link-to-device");

  const std::pair<fs::path, std::string> cases[] = {
      {folder.path() / "missing", "Cannot open file " + (folder.path() / "missing").string() + ": No such file or directory"},
      {fifo, "Cannot open file " + fifo.string() + ": Invalid argument"},
      {folder.path() / "link-to-pipe", "Cannot open file " + (folder.path() / "link-to-pipe").string() + ": Invalid argument"},
      {folder.path() / "link-to-device",
       "Cannot open file " + (folder.path() / "link-to-device").string() + ": Invalid argument"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test_fixtures::MessageOf([&] { FileDigestTextAt(c.first); }), c.second) << c.first;
}
#endif

TEST_F(FileDigestTextTest, NameOutsideTheDiscCountsAsMissing) {
  ScopedCurrentDir cd(folder.path());
  // Both forms must throw: climbing with ".." and starting at the root.
  EXPECT_THROW(FileDigestText("..\\etc\\passwd"), Error);
  EXPECT_THROW(FileDigestText("\\etc\\passwd"), Error);
}

}  // namespace

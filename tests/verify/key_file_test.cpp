/*
 * Checks a key file layer by layer: the block cipher that a passphrase sets up, the layer that
 * splits a key into blocks and counts its bytes, the tagged layer with modulus and exponent, and
 * last LoadKeyFile on real files. Writing and reading run against each other, so a key must come
 * back as it went in. Malformed input is put together by hand, and there the tests pin the exact
 * message, which tells one kind of refusal from another.
 */
#include "verify/key_file.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "fixtures/failure.h"
#include "fixtures/hex.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;
using test_fixtures::MessageOf;

using test_fixtures::ToHex;

namespace {

constexpr std::string_view kPass = "verbaluce-cd";

// A file whose last block deciphers to the given bytes.
std::vector<std::uint8_t> FileWithLastBlock(std::vector<std::uint8_t> prefix, std::array<std::uint8_t, 8> last) {
  // Transform is its own inverse, so running the wanted plain bytes through it gives the file
  // bytes that decipher to them.
  KeyFileCipher cipher(kPass);
  // Takes eight bytes at each step, so the size of prefix must be a multiple of 8; with 9 the
  // second span would reach past the end.
  for (std::size_t i = 0; i < prefix.size(); i += 8) cipher.Transform(std::span<std::uint8_t, 8>(prefix.data() + i, 8));
  cipher.Transform(last);
  prefix.insert(prefix.end(), last.begin(), last.end());
  return prefix;
}

TEST(KeyFileCipher, TransformsBlocksWithTheTableOfThePassphrase) {
  // Values worked out by hand from the cipher's definition (MD5 key, pi table, schedule).
  const std::pair<std::string_view, std::array<std::string_view, 2>> cases[] = {
      {"verbaluce-cd", {"c1a1221b6be2119f", "c0a3211f6ee41697"}},
      {"abcdefghijkl", {"7ba87cf6f859c71f", "7aaa7ff2fd5fc017"}},
  };
  for (const auto& [pass, expected] : cases) {
    KeyFileCipher cipher(pass);
    std::array<std::uint8_t, 8> zero{};
    cipher.Transform(zero);
    EXPECT_EQ(ToHex(zero), expected[0]) << pass;
    std::array<std::uint8_t, 8> counting{1, 2, 3, 4, 5, 6, 7, 8};
    // The same object goes on to a second block, and no chaining may show: both results are the
    // input XORed with one mask. With the first passphrase the zero block starts with c1 and the
    // counting block with c1 ^ 01 = c0.
    cipher.Transform(counting);
    EXPECT_EQ(ToHex(counting), expected[1]) << pass;
    cipher.Transform(counting);  // its own inverse
    EXPECT_EQ(counting, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
}

TEST(KeyFileLayer, EncipheredKeysOfEveryLengthDecipherToThemselves) {
  for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(71), kMaxKeyBytes}) {
    std::vector<std::uint8_t> key(length);
    for (std::size_t i = 0; i < length; ++i) key[i] = std::uint8_t(i * 13 + 1);
    const std::vector<std::uint8_t> file = EncipherKeyFile(key, kPass);
    // The last block keeps its last byte for a count and has room for 7 key bytes at most. 7 bytes
    // give 8, while 8 bytes need a second block and give 16.
    EXPECT_EQ(file.size(), (length / 8 + 1) * 8);
    EXPECT_EQ(DecipherKeyFile(file, kPass), key) << length;
  }
}

TEST(KeyFileLayer, IgnoresBytesAfterTheLastFullBlock) {
  const std::vector<std::uint8_t> key = Bytes("0123456789");
  std::vector<std::uint8_t> file = EncipherKeyFile(key, kPass);
  // Ten key bytes make a file of 16, and five more make 21. 21 / 8 is still 2, so the count is
  // read from the same block.
  file.insert(file.end(), {9, 9, 9, 9, 9});
  EXPECT_EQ(DecipherKeyFile(file, kPass), key);
}

TEST(KeyFileLayer, RejectsMalformedFiles) {
  // The last byte of the last block counts the key bytes in that block. 8 is one above the highest
  // count, while 2 is valid in itself and fails by the total, 4096 + 2 = 4098.
  std::array<std::uint8_t, 8> count8{0, 0, 0, 0, 0, 0, 0, 8};
  std::array<std::uint8_t, 8> count7{0, 0, 0, 0, 0, 0, 0, 7};
  std::array<std::uint8_t, 8> count2{0, 0, 0, 0, 0, 0, 0, 2};
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string message;
  } cases[] = {
      {"empty", {}, "Invalid file format"},
      {"seven bytes", std::vector<std::uint8_t>(7, 1), "Invalid file format"},
      {"count byte 8", FileWithLastBlock({}, count8), "Invalid file format"},
      {"4098 bytes", FileWithLastBlock(std::vector<std::uint8_t>(4096), count2), "Invalid Asymmetric Key"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { DecipherKeyFile(c.file, kPass); }), c.message) << c.name;
  // 4096 + 1 bytes is the longest key.
  EXPECT_EQ(DecipherKeyFile(FileWithLastBlock(std::vector<std::uint8_t>(4096), {0, 0, 0, 0, 0, 0, 0, 1}), kPass).size(),
            4097u);
  EXPECT_EQ(DecipherKeyFile(FileWithLastBlock({}, count7), kPass).size(), 7u);
}

TEST(KeyLayer, ReadsModulusAndExponentLeastSignificantByteFirst) {
  const std::vector<std::uint8_t> bytes = {0x30, 0x0A, 0x02, 0x03, 0x11, 0x22, 0x33, 0x02, 0x03, 0x01, 0x00, 0x01, 0xEE};
  TRSAKey key;
  ParseKeyLayer(bytes, key);
  EXPECT_EQ(key.modulus, (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(key.exponent, (std::vector<std::uint8_t>{0x01, 0x00, 0x01}));
}

TEST(KeyLayer, SkipsALeadingZeroOnlyBeforeAByteAbove128) {
  const struct {
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {{0, 200, 5}, {200, 5}},
      {{0, 129}, {129}},
      {{0, 128, 5}, {0, 128, 5}},
      {{0, 5}, {0, 5}},
      {{0}, {0}},
      {{}, {}},
      {{7, 200}, {7, 200}},
  };
  for (const auto& c : cases) {
    // The sequence length is written as 0 and the key must still be read: the integers are found
    // by their own lengths.
    std::vector<std::uint8_t> bytes = {0x30, 0x00, 0x02, std::uint8_t(c.content.size())};
    bytes.insert(bytes.end(), c.content.begin(), c.content.end());
    bytes.insert(bytes.end(), {0x02, 0x01, 0x03});
    TRSAKey key;
    ParseKeyLayer(bytes, key);
    EXPECT_EQ(key.modulus, c.expected);
    EXPECT_EQ(key.exponent, (std::vector<std::uint8_t>{3}));
  }
}

TEST(KeyLayer, ReadsLongLengthsBigEndian) {
  // In the modulus 0x82 announces two length bytes, and 0x01 0x00 read high byte first is 256; the
  // other way round it would be 1. The exponent uses 0x81, one length byte.
  std::vector<std::uint8_t> bytes = {0x30, 0x82, 0x01, 0x09, 0x02, 0x82, 0x01, 0x00};
  for (int i = 0; i < 256; ++i) bytes.push_back(std::uint8_t(i + 1));
  bytes.insert(bytes.end(), {0x02, 0x81, 0x01, 0x03});
  TRSAKey key;
  ParseKeyLayer(bytes, key);
  ASSERT_EQ(key.modulus.size(), 256u);
  EXPECT_EQ(key.modulus.front(), 1);
  EXPECT_EQ(key.modulus.back(), 0);
  EXPECT_EQ(key.exponent, (std::vector<std::uint8_t>{3}));
}

TEST(KeyLayer, ErrorMessages) {
  // A wrong first tag has a message of its own; the other cases share one, also when there is no
  // first tag. In the long length, 0x84 with four 0xFF bytes asks for 4294967295 bytes where one
  // is left.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"sequence tag 17", {0x31, 0x03, 0x02, 0x01, 0x01, 0x02, 0x01, 0x03}, "Invalid RSA Key"},
      {"integer tag 3", {0x30, 0x06, 0x03, 0x01, 0x01, 0x02, 0x01, 0x03}, "Invalid Asymmetric Key"},
      {"exponent tag 4", {0x30, 0x06, 0x02, 0x01, 0x01, 0x04, 0x01, 0x03}, "Invalid Asymmetric Key"},
      {"length beyond the data", {0x30, 0x06, 0x02, 0x05, 0x01, 0x02}, "Invalid Asymmetric Key"},
      {"long length beyond the data", {0x30, 0x06, 0x02, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "Invalid Asymmetric Key"},
      {"ends after the modulus", {0x30, 0x03, 0x02, 0x01, 0x01}, "Invalid Asymmetric Key"},
      {"ends inside a length", {0x30, 0x03, 0x02, 0x82, 0x01}, "Invalid Asymmetric Key"},
      {"ends after the sequence tag", {0x30}, "Invalid Asymmetric Key"},
      {"empty", {}, "Invalid Asymmetric Key"},
  };
  for (const auto& c : cases) {
    TRSAKey key;
    EXPECT_EQ(MessageOf([&] { ParseKeyLayer(c.bytes, key); }), c.message) << c.name;
  }
}

TEST(KeyLayer, EncodesWhatItReads) {
  TRSAKey key;
  key.modulus = SigningKey().key.public_key.modulus;
  key.exponent = SigningKey().key.public_key.exponent;
  const std::vector<std::uint8_t> bytes = EncodeKeyLayer(key);
  EXPECT_EQ(bytes[0], 0x30);
  // Holds while the content of the sequence is under 128 bytes, because then its length takes a
  // single byte.
  EXPECT_EQ(bytes[1], bytes.size() - 2);
  TRSAKey read;
  ParseKeyLayer(bytes, read);
  EXPECT_EQ(read.modulus, key.modulus);
  EXPECT_EQ(read.exponent, key.exponent);

  // The reader would turn this into {200, 1}, a different exponent, so the encoder has to refuse
  // it.
  key.exponent = {0, 200, 1};  // would be read without its first byte
  EXPECT_THROW(EncodeKeyLayer(key), Error);
}

class LoadKeyFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  fs::path path = folder.path() / "keyspace.pub";
};

TEST_F(LoadKeyFileTest, ReadsAWrittenKey) {
  TRSAKey written;
  written.passphrase = std::string(kPass);
  written.modulus = SigningKey().key.public_key.modulus;
  written.exponent = SigningKey().key.public_key.exponent;
  WriteKeyFile(path, written);

  TRSAKey key;
  // The caller sets the passphrase before the load; modulus and exponent are filled in by it.
  key.passphrase = std::string(kPass);
  LoadKeyFile(path, key);
  EXPECT_EQ(key.modulus, written.modulus);
  EXPECT_EQ(key.exponent, written.exponent);

  TRSAKey wrong;
  wrong.passphrase = "wrong-passwd";
  EXPECT_THROW(LoadKeyFile(path, wrong), Error);
}

TEST_F(LoadKeyFileTest, RejectsShortAndHugeFilesAndMissingOnes) {
  TRSAKey key;
  key.passphrase = std::string(kPass);
  WriteFile(path, "1234567");
  EXPECT_EQ(MessageOf([&] { LoadKeyFile(path, key); }), "Invalid file format");

  // A large file with a valid last block: its length alone rejects it.
  std::vector<std::uint8_t> big = FileWithLastBlock(std::vector<std::uint8_t>(1 << 20), {0, 0, 0, 0, 0, 0, 0, 0});
  WriteFile(path, std::string(big.begin(), big.end()));
  EXPECT_EQ(MessageOf([&] { LoadKeyFile(path, key); }), "Invalid Asymmetric Key");

  EXPECT_EQ(MessageOf([&] { LoadKeyFile(folder.path() / "none", key); }),
            "Cannot open file " + (folder.path() / "none").string() + ": No such file or directory");
}

}  // namespace

/*
 * Follows a signature file back to the registry archive, first one block at a time through
 * DecryptBlock, then whole files through DecryptRegistry. The blocks are laid out in plain and
 * encrypted as they stand, so the tests can also make blocks that break the rules. DecryptRegistry
 * reads the key file and compares its key with the expected one, then checks the Ed25519 signature
 * if one is required, then decrypts the blocks in order. The tests pin that order by the message
 * given when several things are wrong and by whether the output exists.
 */
#include "verify/rsa_cipher.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "build_settings.h"
#include "fixtures/failure.h"
#include "verify/verify_helpers.h"
#if VERBALUCE_HAS_PUBLISHER
#include "publisher/registry_signing.h"
#endif

namespace fs = std::filesystem;
using namespace verify_test;
using test_fixtures::MessageOf;

namespace {

// Leaves the passphrase empty; a test that writes the key to a file has to set it.
TRSAKey PublicKeyOf(const TestKey& key) {
  TRSAKey rsa;
  rsa.modulus = key.key.public_key.modulus;
  rsa.exponent = key.key.public_key.exponent;
  return rsa;
}

#if VERBALUCE_HAS_PUBLISHER
// The publisher's form of a test key (the signing side exists on Linux only).
RsaPrivateKey PublisherKey(const TestKey& key) { return {key.key.public_key, key.key.private_exponent, key.key.bits}; }
#endif

// A plain block laid out by hand, least significant byte first: data_size data bytes, the zero
// byte, the padding, the block type and zero bytes above it.
std::vector<std::uint8_t> LaidOut(std::size_t data_size, const std::vector<std::uint8_t>& padding, int block_type) {
  // 64 bytes are one block of a 512-bit key. With 11 data bytes and 8 of padding, the data takes 0
  // to 10, the zero byte is 11, the padding 12 to 19 and the type 20. data_size plus the padding
  // may not exceed 62, or the type falls outside the block.
  std::vector<std::uint8_t> m(64, 0);
  for (std::size_t i = 0; i < data_size; ++i) m[i] = std::uint8_t('a' + i % 26);
  std::copy(padding.begin(), padding.end(), m.begin() + std::ptrdiff_t(data_size) + 1);
  m[data_size + 1 + padding.size()] = std::uint8_t(block_type);
  return m;
}

class DecryptBlockTest : public ::testing::Test {
 protected:
  DecryptBlockTest() { cipher.SetKey(PublicKeyOf(SigningKey())); }
  std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& plain) {
    return cipher.DecryptBlock(RawBlock(SigningKey(), plain));
  }
  TRSACipher cipher{512};
};

TEST_F(DecryptBlockTest, ReturnsTheDataOfBlockTypes1And2) {
  // 53 is the most a block holds: the zero byte, 8 bytes of padding, the type and the zero byte on
  // top take the other 11 of 64.
  std::vector<std::uint8_t> data(53);
  // data[0] is zero, so the end of the padding must be searched from the top; from the bottom the
  // data would seem empty.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7);  // zero bytes inside too
  EXPECT_EQ(Decrypt(PlainBlock(data, 1)), data);
  EXPECT_EQ(Decrypt(PlainBlock(data, 2)), data);
  EXPECT_EQ(Decrypt(PlainBlock(Bytes("x"), 2)), Bytes("x"));
  EXPECT_EQ(Decrypt(PlainBlock({}, 1)), std::vector<std::uint8_t>{});
  // Eight bytes of padding are enough, below the top too; type 2 takes any byte but zero.
  EXPECT_EQ(Decrypt(LaidOut(11, std::vector<std::uint8_t>(8, 255), 1)), Bytes("abcdefghijk"));
  EXPECT_EQ(Decrypt(LaidOut(11, {254, 255, 1, 2, 253, 254, 255, 9}, 2)), Bytes("abcdefghijk"));
}

TEST_F(DecryptBlockTest, ErrorMessages) {
  std::vector<std::uint8_t> type3 = PlainBlock(Bytes("abc"), 1);
  // Index 62 is the type, just below the zero byte on top.
  type3[62] = 3;
  // 0x41 is no valid padding for type 1 either, so the expected message shows that the lack of a
  // zero byte is noticed first.
  std::vector<std::uint8_t> no_zero(64, 0x41);
  no_zero[62] = 1;
  no_zero[63] = 0;
  // The data takes 0 to 53 and the zero byte is 54, which leaves 7 bytes of padding, one too few.
  // The data size is still what gets reported.
  std::vector<std::uint8_t> too_long(64, 0);
  for (int i = 0; i < 54; ++i) too_long[i] = 'd';
  for (int i = 55; i < 62; ++i) too_long[i] = 255;
  too_long[62] = 1;
  std::vector<std::uint8_t> type1_with_254 = PlainBlock(Bytes("abc"), 1);
  // The data ends at 2 and the zero byte is 3, so index 40 lies within the padding.
  type1_with_254[40] = 254;
  std::vector<std::uint8_t> type1_at_random = PlainBlock(Bytes("abc"), 2);
  type1_at_random[62] = 1;

  const struct {
    const char* name;
    std::vector<std::uint8_t> plain;
    std::string message;
  } cases[] = {
      {"block type 3", type3, "RSA decoding error: Invalid block type"},
      {"no zero byte", no_zero, "RSA decoding error: Invalid block format"},
      {"54 data bytes", too_long, "OutBlock size too small"},
      {"type 1 padded with a 254", type1_with_254, "RSA decoding error: Invalid padding"},
      {"type 1 padded at random", type1_at_random, "RSA decoding error: Invalid padding"},
      {"type 1 with 7 bytes of padding", LaidOut(11, std::vector<std::uint8_t>(7, 255), 1),
       "RSA decoding error: Padding too short"},
      {"type 2 with 7 bytes of padding", LaidOut(11, std::vector<std::uint8_t>(7, 0x17), 2),
       "RSA decoding error: Padding too short"},
      {"type 2 without padding", LaidOut(9, {}, 2), "RSA decoding error: Padding too short"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { Decrypt(c.plain); }), c.message) << c.name;

  // The highest nonzero byte is at 9, so the block has ten significant bytes. LaidOut(9, {}, 2)
  // above has eleven and gets as far as the padding check.
  std::vector<std::uint8_t> ten(64, 0);
  ten[9] = 1;
  EXPECT_EQ(MessageOf([&] { Decrypt(ten); }), "RSA decoding error: Block too small");
  EXPECT_EQ(MessageOf([&] { cipher.DecryptBlock({}); }), "RSA decoding error: Block too small");
}

#if VERBALUCE_HAS_PUBLISHER
TEST(EncryptBlock, MakesBlocksThatDecrypt) {
  TRSACipher cipher(512);
  cipher.SetKey(PublicKeyOf(SigningKey()));
  for (int type : {1, 2}) {
    const std::vector<std::uint8_t> data = Bytes("some bytes of the archive");
    const std::vector<std::uint8_t> block = EncryptBlock(PublisherKey(SigningKey()), data, type);
    ASSERT_EQ(block.size(), 64u);
    EXPECT_EQ(cipher.DecryptBlock(block), data);
  }
  EXPECT_THROW(EncryptBlock(PublisherKey(SigningKey()), std::vector<std::uint8_t>(54), 1), Error);
}
#endif

class DecryptRegistryTest : public ::testing::Test {
 protected:
  void WriteKey(const TestKey& key) {
    TRSAKey rsa = PublicKeyOf(key);
    // DecryptRegistry takes no passphrase from the caller, so the key file has to be enciphered
    // with the one from the build settings.
    rsa.passphrase = std::string(build_settings::RegistryPassword);
    WriteKeyFile(keyfile, rsa);
  }
  void WriteSignatureOf(const std::string& content) { WriteFile(input, SignatureOf(content, SigningKey())); }
  std::string Decrypt(const RsaPublicKey& trusted = SigningKey().key.public_key,
                      const std::function<void()>& before_block = {}) {
    DecryptRegistry(input, output, keyfile, trusted, std::nullopt, before_block);
    return ReadFile(output);
  }

  TempFolder folder;
  fs::path input = folder.path() / "registry.sig";
  fs::path output = folder.path() / "registry.zip";
  fs::path keyfile = folder.path() / "keyspace.pub";
};

TEST_F(DecryptRegistryTest, WritesFiftyThreeBytesABlockAndTheLastBlocksData) {
  WriteKey(SigningKey());
  // One short block, one full block, 53 + 1 bytes in two blocks, and 160 bytes in three full
  // blocks and one of a single byte.
  for (std::size_t size : {std::size_t(1), std::size_t(53), std::size_t(54), std::size_t(3 * 53 + 1)}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = char(i % 251);
    WriteSignatureOf(content);
    // Longer than the smallest content, so a tail of the old file would show if the output were
    // not cut.
    WriteFile(output, "an older archive that is replaced");
    EXPECT_EQ(Decrypt(), content) << size;
  }
}

std::string Block(const std::vector<std::uint8_t>& plain) {
  const std::vector<std::uint8_t> block = RawBlock(SigningKey(), plain);
  return std::string(block.begin(), block.end());
}

TEST_F(DecryptRegistryTest, RefusesEveryShapeThatTheEncryptingSideDoesNotWrite) {
  WriteKey(SigningKey());
  const std::string full(53, 'f');
  std::vector<std::uint8_t> bad_padding = PlainBlock(Bytes("tail"), 1);
  // The four data bytes and the zero byte take 0 to 4, so this hits the padding, which for type 1
  // must be 255.
  bad_padding[20] = 0x7e;
  // The rules behind the table: the file is a whole number of 64-byte blocks, each block before
  // the last holds exactly 53 bytes, and the last holds 1 to 53.
  const struct {
    const char* name;
    std::string signature;
    std::string message;
  } cases[] = {
      // What a forger makes with the public key alone: blocks that each decode to one chosen byte.
      {"one byte a block", SignatureOf("PK\3\4 an archive", SigningKey(), 1), "RSA decoding error: Short block"},
      {"52 bytes in a block before the last", SignatureOf(std::string(104, 's'), SigningKey(), 52),
       "RSA decoding error: Short block"},
      {"a short block in the middle", SignatureOf(full, SigningKey()) + Block(PlainBlock(Bytes("m"), 2)) +
                                          SignatureOf(full, SigningKey()),
       "RSA decoding error: Short block"},
      {"an empty last block", SignatureOf(full, SigningKey()) + Block(PlainBlock({}, 1)), "RSA decoding error: Empty block"},
      {"one empty block", Block(PlainBlock({}, 2)), "RSA decoding error: Empty block"},
      {"a wrongly padded last block", SignatureOf(full, SigningKey()) + Block(bad_padding),
       "RSA decoding error: Invalid padding"},
      {"a byte after the last block", SignatureOf(full + "x", SigningKey()) + "x", "RSA decoding error: Invalid file size"},
      {"63 bytes", SignatureOf("x", SigningKey()).substr(0, 63), "RSA decoding error: Invalid file size"},
  };
  for (const auto& c : cases) {
    WriteFile(input, c.signature);
    EXPECT_EQ(MessageOf([&] { Decrypt(); }), c.message) << c.name;
  }
}

TEST_F(DecryptRegistryTest, LooksAtTheStopBeforeEveryBlock) {
  WriteKey(SigningKey());
  WriteSignatureOf(std::string(5 * 53 + 1, 'q'));
  int looks = 0;
  EXPECT_EQ(Decrypt(SigningKey().key.public_key, [&] { ++looks; }), std::string(5 * 53 + 1, 'q'));
  // 5 * 53 + 1 bytes make six blocks, and each gets one look.
  EXPECT_EQ(looks, 6);

  // A stop raised before the third block ends the decryption there: two blocks were read.
  struct Stopped {};
  looks = 0;
  EXPECT_THROW(Decrypt(SigningKey().key.public_key, [&] {
                 if (++looks == 3) throw Stopped{};
               }),
               Stopped);
  EXPECT_EQ(looks, 3);
}

TEST_F(DecryptRegistryTest, EmptySignatureIsTooSmall) {
  WriteKey(SigningKey());
  WriteFile(input, "");
  // Zero is a multiple of 64, so an empty file is not reported as a wrong size but as a block that
  // is too small.
  EXPECT_EQ(MessageOf([&] { Decrypt(); }), "RSA decoding error: Block too small");
}

TEST_F(DecryptRegistryTest, RefusesAKeyOtherThanTheTrustedOne) {
  WriteKey(SigningKey());
  WriteSignatureOf("content");
  EXPECT_EQ(MessageOf([&] { Decrypt(OtherKey().key.public_key); }), "Untrusted signing key");
  EXPECT_FALSE(fs::exists(output));
}

// The trusted modulus with another exponent is another key. With the exponent 1 every block
// decrypts to itself, so a forger who keeps the modulus would write the registry in the clear.
TEST_F(DecryptRegistryTest, RefusesTheTrustedModulusWithAnotherExponent) {
  const std::vector<std::uint8_t> trusted_exponent = SigningKey().key.public_key.exponent;
  // Begins with all the bytes of the expected exponent, so a comparison that stops at the shorter
  // length would accept it.
  std::vector<std::uint8_t> one_byte_more = trusted_exponent;
  one_byte_more.push_back(1);
  const std::vector<std::uint8_t> plain = PlainBlock(Bytes("PK forged"), 1);
  for (const std::vector<std::uint8_t>& exponent : {std::vector<std::uint8_t>{1}, one_byte_more}) {
    SCOPED_TRACE(exponent.size());
    TRSAKey forged = PublicKeyOf(SigningKey());
    forged.exponent = exponent;
    forged.passphrase = std::string(build_settings::RegistryPassword);
    WriteKeyFile(keyfile, forged);
    WriteFile(input, std::string(plain.begin(), plain.end()));
    EXPECT_EQ(MessageOf([&] { Decrypt(); }), "Untrusted signing key");
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(DecryptRegistryTest, ReportsMissingFilesByName) {
  WriteKey(SigningKey());
  // Only the signature is missing here. Below both files are missing and the key file is named, so
  // it is read first.
  EXPECT_EQ(MessageOf([&] { Decrypt(); }), "Cannot open file " + input.string() + ": No such file or directory");
  fs::remove(keyfile);
  EXPECT_EQ(MessageOf([&] { Decrypt(); }), "Cannot open file " + keyfile.string() + ": No such file or directory");
}

// With the Ed25519 requirement the RSA key checks come first, then the Ed25519 signature, and only
// then is a block decrypted or the output created.
TEST_F(DecryptRegistryTest, TheEd25519SignatureIsCheckedAfterTheKeyAndBeforeAnyBlock) {
  Ed25519Requirement required{Ed25519SigningKey().public_key, folder.path() / "registry.sig.ed25519"};
  // Captures required by reference, so the reset further down takes effect in the later call.
  const auto decrypt = [&](const RsaPublicKey& trusted) {
    return MessageOf([&] { DecryptRegistry(input, output, keyfile, trusted, required); });
  };
  WriteKey(SigningKey());
  WriteSignatureOf("content");
  WriteEd25519Signature(folder.path());
  EXPECT_EQ(decrypt(SigningKey().key.public_key), "(no error)");
  EXPECT_EQ(ReadFile(output), "content");

  fs::remove(output);
  EXPECT_EQ(decrypt(OtherKey().key.public_key), "Untrusted signing key");
  // A block that does not decode, signed: the RSA check of the blocks stays.
  std::vector<std::uint8_t> plain = PlainBlock(Bytes("PK"), 1);
  plain[62] = 3;
  const std::vector<std::uint8_t> block = RawBlock(SigningKey(), plain);
  WriteFile(input, std::string(block.begin(), block.end()));
  // The signature covers the bytes of registry.sig, so it has to be renewed after the change, or
  // the run would fail there and not at the block.
  WriteEd25519Signature(folder.path());
  EXPECT_EQ(decrypt(SigningKey().key.public_key), "RSA decoding error: Invalid block type");
  // The same block unsigned: refused before it is decrypted, and nothing is written.
  fs::remove(output);
  required.signature_file.reset();
  EXPECT_EQ(decrypt(SigningKey().key.public_key), "Ed25519 signature missing");
  EXPECT_FALSE(fs::exists(output));
}

// A signature file read whole for its Ed25519 check is read with the stop looked at too: a big file
// must not hold up the end of the program before its first block.
TEST_F(DecryptRegistryTest, TheWholeReadForTheEd25519CheckLooksAtTheStop) {
  const Ed25519Requirement required{Ed25519SigningKey().public_key, folder.path() / "registry.sig.ed25519"};
  WriteKey(SigningKey());
  WriteSignatureOf("content");
  WriteEd25519Signature(folder.path());
  struct Stopped {};
  EXPECT_THROW(DecryptRegistry(input, output, keyfile, SigningKey().key.public_key, required, [] { throw Stopped{}; }),
               Stopped);
  // The output is created only after the Ed25519 check, so its absence shows that the stop came
  // during the whole read.
  EXPECT_FALSE(fs::exists(output));
}

#if VERBALUCE_HAS_PUBLISHER
TEST_F(DecryptRegistryTest, EncryptRegistryIsItsInverse) {
  WriteKey(SigningKey());
  const std::string content(1000, 'q');
  WriteFile(folder.path() / "plain.zip", content);
  EncryptRegistry(folder.path() / "plain.zip", input, PublisherKey(SigningKey()));
  // 1000 bytes are 18 full blocks with 954 bytes and a last one with 46.
  EXPECT_EQ(fs::file_size(input), 64u * 19);
  EXPECT_EQ(Decrypt(), content);
}
#endif

}  // namespace

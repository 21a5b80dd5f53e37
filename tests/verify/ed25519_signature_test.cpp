// The Ed25519 signature of "registry.sig": its file's shapes and the reader that hands the
// decryption the bytes that were checked.
#include "verify/ed25519_signature.h"

#include <gtest/gtest.h>

#include "fixtures/failure.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;
using test_fixtures::MessageOf;

namespace {

const std::string kSigned = "the bytes of a registry.sig, with a zero \0 inside";

std::string SignatureOf(const std::string& bytes, const TestEd25519Key& key = Ed25519SigningKey()) {
  const Ed25519Signature signature = Ed25519Sign(key.private_key, Bytes(bytes));
  return std::string(signature.begin(), signature.end());
}

class Ed25519SignatureTest : public ::testing::Test {
 protected:
  Ed25519Requirement Requirement() const { return {Ed25519SigningKey().public_key, file}; }
  std::string Check(const std::string& signed_bytes = kSigned) const {
    return MessageOf([&] { CheckEd25519Signature(Bytes(signed_bytes), Requirement()); });
  }

  TempFolder folder;
  fs::path file = folder.path() / "registry.sig.ed25519";
};

TEST_F(Ed25519SignatureTest, OnlyTheTrustedKeysSignatureOfTheBytesMatches) {
  const std::string good = SignatureOf(kSigned);
  std::string flipped = good;
  flipped[40] = char(flipped[40] ^ 0x04);
  const struct {
    const char* name;
    std::string content;
    std::string message;
  } cases[] = {
      {"the signature", good, "(no error)"},
      {"empty", "", "Ed25519 signature does not match"},
      {"63 bytes", good.substr(0, 63), "Ed25519 signature does not match"},
      {"65 bytes", good + '\0', "Ed25519 signature does not match"},
      {"twice", good + good, "Ed25519 signature does not match"},
      {"one bit changed", flipped, "Ed25519 signature does not match"},
      {"another key's", SignatureOf(kSigned, Ed25519OtherKey()), "Ed25519 signature does not match"},
      {"of other bytes", SignatureOf(kSigned + "x"), "Ed25519 signature does not match"},
      {"64 zero bytes", std::string(64, '\0'), "Ed25519 signature does not match"},
  };
  for (const auto& c : cases) {
    WriteFile(file, c.content);
    EXPECT_EQ(Check(), c.message) << c.name;
  }
}

TEST_F(Ed25519SignatureTest, NoFileIsAMissingSignature) {
  EXPECT_EQ(MessageOf([&] { CheckEd25519Signature(Bytes(kSigned), {Ed25519SigningKey().public_key, std::nullopt}); }),
            "Ed25519 signature missing");
  // A file named but gone by the time it is read fails with the system's reason.
  EXPECT_EQ(Check(), "Cannot open file " + PathToUtf8(file) + ": No such file or directory");
}

TEST_F(Ed25519SignatureTest, TheRequirementFindsTheFileAsTheDiscsOtherFiles) {
  DiscResolver disc(folder.path());
  EXPECT_FALSE(Ed25519RequirementFor(disc, std::nullopt));
  const std::optional<Ed25519Requirement> none = Ed25519RequirementFor(disc, Ed25519SigningKey().public_key);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->trusted_key, Ed25519SigningKey().public_key);
  EXPECT_FALSE(none->signature_file);

  fs::create_directory(file);  // a folder in its place is no signature
  EXPECT_FALSE(Ed25519RequirementFor(disc, Ed25519SigningKey().public_key)->signature_file);
  fs::remove(file);

  // Written on a system that ignores case.
  const fs::path upper = folder.path() / "REGISTRY.SIG.ED25519";
  WriteFile(upper, SignatureOf(kSigned));
  DiscResolver again(folder.path());
  const std::optional<Ed25519Requirement> found = Ed25519RequirementFor(again, Ed25519SigningKey().public_key);
  ASSERT_TRUE(found && found->signature_file);
  EXPECT_TRUE(fs::equivalent(*found->signature_file, upper));
}

class SignedFileReaderTest : public Ed25519SignatureTest {
 protected:
  // What the reader hands out in pieces of 7 bytes.
  static std::string ReadAll(SignedFileReader& reader) {
    std::string out;
    std::uint8_t piece[7];
    for (std::size_t got; (got = reader.Read(piece, sizeof piece)) > 0;) out.append(piece, piece + got);
    return out;
  }

  fs::path input = folder.path() / "registry.sig";
};

// Whatever the file holds by the time the blocks are read, the decryption gets the bytes whose
// signature was checked: a disc that changes its file between the two cannot slip other blocks in.
TEST_F(SignedFileReaderTest, HandsOutTheBytesThatWereChecked) {
  WriteFile(input, kSigned);
  WriteFile(file, SignatureOf(kSigned));
  NativeFile in = OpenRegularFile(input);
  SignedFileReader reader(in, input, Requirement());
  const std::string changed(kSigned.size(), 'X');
  WriteFile(input, changed);  // in place: the open file reads the new bytes
  EXPECT_EQ(ReadAll(reader), kSigned);

  // Without a requirement the file is read as it is.
  NativeFile again = OpenRegularFile(input);
  SignedFileReader plain(again, input, std::nullopt);
  EXPECT_EQ(ReadAll(plain), changed);
}

TEST_F(SignedFileReaderTest, RefusesTheFileBeforeAnyByteIsRead) {
  WriteFile(input, kSigned);
  WriteFile(file, SignatureOf(kSigned + "x"));
  NativeFile in = OpenRegularFile(input);
  EXPECT_EQ(MessageOf([&] { SignedFileReader reader(in, input, Requirement()); }), "Ed25519 signature does not match");
}

}  // namespace

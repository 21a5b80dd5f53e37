// The crypto seam's Ed25519, against the test vectors of RFC 8032, section 7.1, on each edition's
// library.
#include "base/crypto.h"

#include <gtest/gtest.h>

#include "fixtures/hex.h"

using test_fixtures::HexArray;
using test_fixtures::HexBytes;
using test_fixtures::ToHex;

namespace {

struct Rfc8032Vector {
  const char* name;
  const char* secret_key;
  const char* public_key;
  const char* message;
  const char* signature;
};

constexpr Rfc8032Vector kVectors[] = {
    {"TEST 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST SHA(abc)", "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b589"
     "09351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"},
};

TEST(Ed25519, SignsAsTheRfcVectorsSay) {
  for (const Rfc8032Vector& v : kVectors) {
    const Ed25519Signature signature = Ed25519Sign(HexArray<32>(v.secret_key), HexBytes(v.message));
    EXPECT_EQ(ToHex(signature), v.signature) << v.name;
  }
}

TEST(Ed25519, VerifiesTheRfcVectors) {
  for (const Rfc8032Vector& v : kVectors) {
    EXPECT_TRUE(Ed25519Verify(HexArray<32>(v.public_key), HexBytes(v.message), HexArray<64>(v.signature))) << v.name;
  }
}

// Every change of key, message or signature is refused: a bit of each half of the signature, a
// byte more or less of the message, another vector's key or signature.
TEST(Ed25519, RefusesWhatIsNotTheKeysSignatureOfTheMessage) {
  const Rfc8032Vector& v = kVectors[2];
  const Ed25519PublicKey key = HexArray<32>(v.public_key);
  const std::vector<std::uint8_t> message = HexBytes(v.message);
  const Ed25519Signature signature = HexArray<64>(v.signature);
  for (const std::size_t at : {std::size_t(0), std::size_t(31), std::size_t(32), std::size_t(63)}) {
    Ed25519Signature changed = signature;
    changed[at] ^= 0x01;
    EXPECT_FALSE(Ed25519Verify(key, message, changed)) << "signature byte " << at;
  }
  std::vector<std::uint8_t> longer = message;
  longer.push_back(0);
  EXPECT_FALSE(Ed25519Verify(key, longer, signature));
  EXPECT_FALSE(Ed25519Verify(key, std::span(message).first(1), signature));
  std::vector<std::uint8_t> changed_message = message;
  changed_message[1] ^= 0x80;
  EXPECT_FALSE(Ed25519Verify(key, changed_message, signature));
  EXPECT_FALSE(Ed25519Verify(HexArray<32>(kVectors[1].public_key), message, signature));
  EXPECT_FALSE(Ed25519Verify(key, message, HexArray<64>(kVectors[1].signature)));
  // A key whose y is not below the field's prime encodes no point.
  Ed25519PublicKey no_point{};
  no_point.fill(0xff);
  no_point[31] = 0x7f;
  EXPECT_FALSE(Ed25519Verify(no_point, message, signature));
  // Keys whose top bytes are zero: one library ends the process on these unless they are refused.
  for (const std::size_t zero_from : {std::size_t(1), std::size_t(24), std::size_t(28)}) {
    Ed25519PublicKey small = key;
    std::fill(small.begin() + zero_from, small.end(), 0);
    EXPECT_FALSE(Ed25519Verify(small, message, signature)) << "zero from byte " << zero_from;
  }
  EXPECT_FALSE(Ed25519Verify(key, message, Ed25519Signature{}));
}

// A signature whose second half is not below the group order L is refused, though S + L gives
// the same point equation: otherwise one signature would have several byte forms.
TEST(Ed25519, RefusesANonCanonicalSecondHalf) {
  const Rfc8032Vector& v = kVectors[1];
  Ed25519Signature signature = HexArray<64>(v.signature);
  // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
  const std::array<std::uint8_t, 32> order = HexArray<32>(
      "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = signature[32 + i] + order[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  ASSERT_EQ(carry, 0u);
  EXPECT_FALSE(Ed25519Verify(HexArray<32>(v.public_key), HexBytes(v.message), signature));
}

}  // namespace

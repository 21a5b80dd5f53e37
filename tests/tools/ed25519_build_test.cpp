// The tool of a build that requires the Ed25519 signature (VERBALUCE_TRUSTED_ED25519_KEY), on demo
// discs that this build's own tool makes: the tests' build of verbaluce-cd that trusts the tests'
// Ed25519 signing key (tests/tools/CMakeLists.txt), beside the build's tool, which requires none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "test_keys.h"
#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

const std::string kSigningEd25519Pem(test_keys::kEd25519Signing.private_pem);
const std::string kOtherEd25519Pem(test_keys::kEd25519Other.private_pem);

ProcessResult RunEd25519Tool(const std::vector<std::string>& args) { return RunProcess(VERBALUCE_ED25519_CD_TOOL, args); }

// The verdict line and exit status of `verify` (with --full: and no file listed as unlisted).
void ExpectVerdict(const ProcessResult& r, int status, const std::string& verdict, const std::string& what) {
  EXPECT_EQ(r.exit_code, status) << what << "\n" << r.out << r.err;
  EXPECT_TRUE(r.out.ends_with("\n" + verdict + "\n")) << what << ":\n" << r.out;
  EXPECT_EQ(r.out.find("\nunlisted "), std::string::npos) << what << ":\n" << r.out;
}

class Ed25519BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (build_settings::DemoPrivateKeyPath.empty()) GTEST_SKIP() << "the build trusts a key whose private part it lacks";
  }
  // A demo disc signed with the demo key and, when given, the Ed25519 key.
  fs::path Demo(const std::string& ed25519_pem, const std::string& name = "disc") {
    const fs::path disc = folder_.path() / name;
    std::vector<std::string> args{"demo", disc.string(), "--proclamations", "12", "--seed", "3"};
    if (!ed25519_pem.empty()) args.insert(args.end(), {"--ed25519-key", ed25519_pem});
    const ProcessResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return disc;
  }
  fs::path Copy(const fs::path& disc, const std::string& name) {
    const fs::path copy = folder_.path() / name;
    fs::copy(disc, copy, fs::copy_options::recursive);
    return copy;
  }

  TempFolder folder_;
};

TEST_F(Ed25519BuildTest, ADiscSignedWithTheTrustedKeyPassesBothBuilds) {
  const fs::path disc = Demo(kSigningEd25519Pem);
  EXPECT_EQ(fs::file_size(disc / "registry.sig.ed25519"), 64u);
  for (const char* mode : {"", "--full"}) {
    std::vector<std::string> args{"verify"};
    if (*mode) args.push_back(mode);
    args.push_back(disc.string());
    ExpectVerdict(RunEd25519Tool(args), 0, "verification passed", std::string("requiring ") + mode);
    ExpectVerdict(RunTool(args), 0, "verification passed", std::string("without the setting ") + mode);
  }
}

TEST_F(Ed25519BuildTest, ADiscWithoutTheTrustedKeysSignatureOfItsRegistryFails) {
  const fs::path good = Demo(kSigningEd25519Pem);
  const std::string demo_key(build_settings::DemoPrivateKeyPath);
  const struct {
    const char* name;
    std::function<fs::path()> make;
    std::string reason;
  } cases[] = {
      {"without the file",
       [&] {
         const fs::path disc = Copy(good, "without");
         fs::remove(disc / "registry.sig.ed25519");
         return disc;
       },
       "Ed25519 signature missing"},
      {"with another key's signature", [&] { return Demo(kOtherEd25519Pem, "other"); },
       "Ed25519 signature does not match"},
      // Whoever has factored the RSA key changes a file, signs the disc anew with it and puts the
      // old Ed25519 signature back.
      {"re-signed with the RSA key after a change",
       [&] {
         const fs::path disc = Copy(good, "resigned");
         const std::string old_signature = ReadFileBytes(disc / "registry.sig.ed25519");
         WriteFileBytes(disc / "07_HTML" / "default.css", "body { color: red }");
         const ProcessResult sign = RunTool({"sign", disc.string(), "--key", demo_key});
         EXPECT_EQ(sign.exit_code, 0) << sign.err;
         WriteFileBytes(disc / "registry.sig.ed25519", old_signature);
         return disc;
       },
       "Ed25519 signature does not match"},
  };
  for (const auto& c : cases) {
    const fs::path disc = c.make();
    ExpectVerdict(RunEd25519Tool({"verify", disc.string()}), 1,
                  "verification failed: Error while decrypting | " + c.reason, c.name);
    const ProcessResult full = RunEd25519Tool({"verify", "--full", disc.string()});
    EXPECT_NE(full.out.find("\nlog Error while decrypting | " + c.reason + "\n"), std::string::npos)
        << c.name << ":\n" << full.out;
    // A build without the setting reads these discs as it always did.
    ExpectVerdict(RunTool({"verify", disc.string()}), 0, "verification passed", c.name);
  }
}

// The demo of a build that requires the signature says when the disc will not pass it.
TEST_F(Ed25519BuildTest, DemoWarnsOfADiscThatTheBuildWillRefuse) {
  const struct {
    const char* name;
    std::string key;
    std::string warning;
  } cases[] = {
      {"without a key", "",
       "verbaluce-cd demo: warning: this build requires an Ed25519 signature (--ed25519-key); its start program "
       "will take the disc for a wrong one\n"},
      {"with another key", kOtherEd25519Pem,
       "verbaluce-cd demo: warning: " + kOtherEd25519Pem +
           " is not the Ed25519 key that this build trusts; its start program will take the disc for a wrong one\n"},
      {"with the trusted key", kSigningEd25519Pem, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args{"demo", (folder_.path() / ("d" + std::to_string(n++))).string(), "--proclamations",
                                  "3"};
    if (!c.key.empty()) args.insert(args.end(), {"--ed25519-key", c.key});
    const ProcessResult r = RunEd25519Tool(args);
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(r.err, c.warning) << c.name;
  }
}

// sign and check of a build that requires the signature: each says when the disc will not pass it.
TEST_F(Ed25519BuildTest, SignAndCheckSayWhenTheBuildWillRefuseTheDisc) {
  const std::string demo_key(build_settings::DemoPrivateKeyPath);
  const std::string refused = "; its start program will take the disc for a wrong one\n";
  const struct {
    const char* name;
    std::string key;
    std::string sign_warning;
    std::string check_line;
  } cases[] = {
      {"without a key", "", "verbaluce-cd sign: warning: this build requires an Ed25519 signature (--ed25519-key)" + refused,
       "key: missing registry.sig.ed25519 (this build requires an Ed25519 signature)\n"},
      {"with another key", kOtherEd25519Pem,
       "verbaluce-cd sign: warning: " + kOtherEd25519Pem + " is not the Ed25519 key that this build trusts" + refused,
       "key: registry.sig.ed25519: Ed25519 signature does not match; sign with the Ed25519 key that this build "
       "trusts\n"},
      {"with the trusted key", kSigningEd25519Pem, "", ""},
  };
  const fs::path demo = Demo("");
  int n = 0;
  for (const auto& c : cases) {
    const fs::path disc = Copy(demo, "c" + std::to_string(n++));
    std::vector<std::string> args{"sign", disc.string(), "--key", demo_key};
    if (!c.key.empty()) args.insert(args.end(), {"--ed25519-key", c.key});
    const ProcessResult sign = RunEd25519Tool(args);
    EXPECT_EQ(sign.exit_code, 0) << c.name << sign.err;
    EXPECT_EQ(sign.err, c.sign_warning) << c.name;
    const ProcessResult check = RunEd25519Tool({"check", disc.string()});
    EXPECT_EQ(check.exit_code, c.check_line.empty() ? 0 : 1) << c.name;
    const std::string verdict = c.check_line.empty() ? "check passed (2 warnings)\n" : "check failed: 1 problem (2 warnings)\n";
    EXPECT_TRUE(check.out.ends_with(c.check_line + verdict)) << c.name << ":\n" << check.out;
  }
}

}  // namespace

// verbaluce-cd keygen, sign and verify, run as a publisher runs them.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/check_failed.h"
#include "build_settings.h"
#include "publisher/signing_keys.h"
#include "verify/autorun_check.h"
#include "verify/ed25519_signature.h"
#include "verify/key_file.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The status is the exit code, or -1 when no pipe could be opened or the command did not exit
// normally, so a crash cannot pass for one of the tool's own codes.
struct ToolRun {
  int status;
  std::string output;  // standard output and error
};

// Single quotes keep the shell from splitting or expanding a path. Nothing is escaped, so the text
// must hold no single quote itself.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Runs the tool with its private temporary folder under the test's own.
ToolRun RunTool(const std::string& arguments, const fs::path& tmpdir) {
  // The assignment before the command sets TMPDIR for this one run and leaves the test process as
  // it is. popen passes on standard output only, so standard error is joined to it.
  const std::string command =
      "TMPDIR=" + Quote(tmpdir.string()) + " " + Quote(VERBALUCE_CD_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[4096];
  // Reading to the end before pclose lets the tool finish writing: a full pipe would block it, and
  // one closed early would stop it. Only the n bytes read are appended, as fread adds no
  // terminating zero.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Gives each test a new temporary folder with unsigned disc files and a private folder for the
// tool's runs. The keys folder is only named here; a test that needs keys runs keygen first. All
// three lie side by side, so neither keys nor temporary files end up among the disc's files.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp);
    WriteDiscFiles(disc);
    // CheckFailed is shared by the whole process, and verifying in this process may leave it
    // changed. It is cleared before and after each test so that no result reaches the next one.
    CheckFailed = false;
  }
  void TearDown() override { CheckFailed = false; }
  ToolRun Run(const std::string& arguments) { return RunTool(arguments, tmp); }
  // The verification of the disc in this process, as a build that trusts the keys of the options.
  VerificationResult VerifyInProcess(const VerificationOptions& options) {
    ScopedTmpDir tmpdir(tmp);
    // The check is given no path: it works on the current directory, which goes back to the former
    // one on return, as TMPDIR does.
    ScopedCurrentDir cd(disc);
    // The check needs someone to report to; these empty methods drop the progress, since the
    // callers look only at the result.
    struct : VerificationProgress {
      void ReportProgress(std::u16string_view, std::int32_t) override {}
      void HideStatus() override {}
    } progress;
    StopSignal stop;
    return TCheckInstallation(progress, options, stop).Execute();
  }

  TempFolder folder;
  // Members are initialised in the order of their declaration, so folder must stay above the three
  // paths built from it.
  fs::path disc = folder.path() / "disc";
  fs::path keys = folder.path() / "keys";
  fs::path tmp = folder.path() / "tmp";
};

// The files are read back with the program's own loaders, and each public part is compared with
// the one that belongs to the private key.
TEST_F(ToolTest, KeygenWritesAKeyPairAndTheDiscKeyFile) {
  const ToolRun run = Run("keygen " + Quote(keys.string()));
  ASSERT_EQ(run.status, 0) << run.output;
  struct stat st {};
  ASSERT_EQ(::stat((keys / "private.pem").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits; 0600 lets the owner read and write
  // and gives nobody else access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const RsaPrivateKey key = ReadPrivateKeyFile(keys / "private.pem");
  EXPECT_EQ(key.bits, 512);
  EXPECT_TRUE(SameKey(ParsePublicKeyPem(ReadFile(keys / "public.pem")), key.public_key));
  TRSAKey disc_key;
  // The passphrase has to be in the object before the load, because LoadKeyFile gets only the path
  // and this object.
  disc_key.passphrase = std::string(build_settings::RegistryPassword);
  LoadKeyFile(keys / "keyspace.pub", disc_key);
  EXPECT_TRUE(SameKey({disc_key.modulus, disc_key.exponent}, key.public_key));

  // The Ed25519 pair: the private key of the owner only, the public key its own.
  ASSERT_EQ(::stat((keys / "ed25519-private.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const Ed25519KeyPair ed25519 = ReadEd25519PrivateKeyFile(keys / "ed25519-private.pem");
  EXPECT_EQ(ParseEd25519PublicKeyPem(ReadFile(keys / "ed25519-public.pem")), ed25519.public_key);
  const std::vector<std::uint8_t> message = Bytes("message");
  // A signature made with the private part and accepted by the public part shows that the two
  // files are a pair.
  EXPECT_TRUE(Ed25519Verify(ed25519.public_key, message, Ed25519Sign(ed25519.private_key, message)));

  // A second run never replaces a key pair, either of them.
  const std::string before = ReadFile(keys / "private.pem");
  const ToolRun again = Run("keygen " + Quote(keys.string()));
  EXPECT_EQ(again.status, 2);
  EXPECT_THAT(again.output, HasSubstr("exists already"));
  EXPECT_EQ(ReadFile(keys / "private.pem"), before);
  const std::string ed25519_before = ReadFile(keys / "ed25519-private.pem");
  // With the RSA key gone, only the Ed25519 key is left to stop the run. The checks below show
  // that it is named, keeps its content, and that no new RSA key is left beside it.
  fs::remove(keys / "private.pem");
  const ToolRun without_rsa = Run("keygen " + Quote(keys.string()));
  EXPECT_EQ(without_rsa.status, 2);
  EXPECT_THAT(without_rsa.output, HasSubstr("ed25519-private.pem exists already"));
  EXPECT_EQ(ReadFile(keys / "ed25519-private.pem"), ed25519_before);
  EXPECT_FALSE(fs::exists(keys / "private.pem"));
}

// "sign --ed25519-key" writes the signature that a build with the Ed25519 setting requires, and
// that the openssl tool alone verifies as the publishing guide shows.
TEST_F(ToolTest, SignWithAnEd25519KeyWritesItsSignatureOfTheRegistrySignature) {
  ASSERT_EQ(Run("keygen " + Quote(keys.string())).status, 0);
  const std::string sign_rsa = "sign " + Quote(disc.string()) + " --key " + Quote((keys / "private.pem").string());
  const ToolRun sign = Run(sign_rsa + " --ed25519-key " + Quote((keys / "ed25519-private.pem").string()));
  ASSERT_EQ(sign.status, 0) << sign.output;
  EXPECT_THAT(sign.output, HasSubstr("signed " + disc.string() + ": "));
  // An Ed25519 signature is 64 bytes long; the file holds just these, with no header or text
  // encoding.
  EXPECT_EQ(fs::file_size(disc / "registry.sig.ed25519"), 64u);

  // The message is registry.sig itself, not the disc's files, so the second signature covers the
  // first. -rawin hands openssl the message rather than a digest of it.
  const std::string command = "cd " + Quote(disc.string()) + " && openssl pkeyutl -verify -pubin -inkey " +
                              Quote((keys / "ed25519-public.pem").string()) +
                              " -rawin -in registry.sig -sigfile registry.sig.ed25519 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
  // The commands are joined by &&, so a failed cd also ends in a status other than 0 and cannot
  // look like a good signature.
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << said;
  EXPECT_EQ(said, "Signature Verified Successfully\n");

  // A build that requires the signature of this key passes the disc.
  VerificationOptions options;
  // Both keys are set, so the disc must satisfy the RSA check and the Ed25519 check to pass.
  options.trusted_key = ParsePublicKeyPem(ReadFile(keys / "public.pem"));
  options.trusted_ed25519_key = ParseEd25519PublicKeyPem(ReadFile(keys / "ed25519-public.pem"));
  options.check_all_files = true;
  const VerificationResult result = VerifyInProcess(options);
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;

  // Signed again without the key, the disc loses the signature that now signs nothing.
  ASSERT_EQ(Run(sign_rsa).status, 0);
  EXPECT_FALSE(fs::exists(disc / "registry.sig.ed25519"));
  // The options still hold the Ed25519 key: a missing signature file fails the disc, and the valid
  // RSA signature alone does not make up for it.
  EXPECT_EQ(VerifyInProcess(options).reason, "Error while decrypting | Ed25519 signature missing");
}

// A key that is no Ed25519 private key is refused before anything is written.
TEST_F(ToolTest, SignRefusesAnotherKindOfKeyAsTheEd25519Key) {
  ASSERT_EQ(Run("keygen " + Quote(keys.string())).status, 0);
  // The first file is a private key of another algorithm, the second the public half of the right
  // one.
  for (const char* wrong : {"private.pem", "ed25519-public.pem"}) {
    const ToolRun sign = Run("sign " + Quote(disc.string()) + " --key " + Quote((keys / "private.pem").string()) +
                             " --ed25519-key " + Quote((keys / wrong).string()));
    EXPECT_EQ(sign.status, 2) << wrong;
    EXPECT_THAT(sign.output, HasSubstr((keys / wrong).string() + ": ")) << wrong;
    // The RSA key given with --key is good, so a registry.sig here would mean that signing began
    // before the Ed25519 key had been read.
    EXPECT_FALSE(fs::exists(disc / "registry.sig")) << wrong;
  }
}

TEST_F(ToolTest, SignedDiscPassesWithItsKeyAndIsRefusedByAnotherBuild) {
  ASSERT_EQ(Run("keygen " + Quote(keys.string())).status, 0);
  const ToolRun sign = Run("sign " + Quote(disc.string()) + " --key " + Quote((keys / "private.pem").string()));
  ASSERT_EQ(sign.status, 0) << sign.output;
  // A key that this build does not trust is signed with, and said to fail in this build's
  // programs; the summary names the files and the key by its fingerprint.
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  // The sign run itself adds registry.sig and keyspace.pub to the disc. They are left out here
  // because the summary counts only the files that were there to be signed.
  for (const auto& entry : fs::recursive_directory_iterator(disc))
    if (entry.is_regular_file() && entry.path().filename() != "registry.sig" && entry.path().filename() != "keyspace.pub")
      ++files, bytes += entry.file_size();
  std::string expected = "verbaluce-cd sign: warning: " + (keys / "private.pem").string() +
                         " is not the key that this build trusts; its start program will take the disc for a "
                         "wrong one\n";
  // The whole output is compared below, so the second warning is expected only in a build that has
  // an Ed25519 key set.
  if (TrustedEd25519Key())
    expected += "verbaluce-cd sign: warning: this build requires an Ed25519 signature (--ed25519-key); its start "
                "program will take the disc for a wrong one\n";
  expected += "signed " + disc.string() + ": " + std::to_string(files) + " files, " + std::to_string(bytes) +
              " bytes, key " + KeyFingerprint(ParsePublicKeyPem(ReadFile(keys / "public.pem"))) + "\n";
  EXPECT_EQ(sign.output, expected);
  EXPECT_TRUE(fs::exists(disc / "registry.sig"));
  EXPECT_TRUE(fs::exists(disc / "keyspace.pub"));
  // The tool's working folder carries the effective user id, such as verbaluce-1000 for user 1000.
  // The folder itself may stay, but nothing may be left in it.
  EXPECT_TRUE(fs::is_empty(tmp / ("verbaluce-" + std::to_string(::geteuid()))));

  // With the publisher's key as the trusted one, the disc passes.
  VerificationOptions options;
  options.trusted_key = ParsePublicKeyPem(ReadFile(keys / "public.pem"));
  // The disc was signed with the RSA key alone, so no Ed25519 signature may be asked for, whatever
  // key the options start with.
  options.trusted_ed25519_key.reset();
  const VerificationResult result = VerifyInProcess(options);
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;

  // This build trusts its own key only.
  const ToolRun verify = Run("verify " + Quote(disc.string()));
  // Status 1 means that the disc was checked and refused; a disc folder that does not exist gives
  // 2.
  EXPECT_EQ(verify.status, 1);
  EXPECT_THAT(verify.output, HasSubstr("log Error while decrypting | Untrusted signing key\n"));
  EXPECT_THAT(verify.output, ::testing::EndsWith("verification failed: Error while decrypting | Untrusted signing key\n"));
}

// Starts each test with a disc signed by a key that the tool under test trusts, so that its verify
// command can pass and later changes to the disc are what makes it fail.
class DemoKeyToolTest : public ToolTest {
 protected:
  void SetUp() override {
    // The base class writes the disc files, so it must run before the disc can be signed.
    ToolTest::SetUp();
    if (build_settings::DemoPrivateKeyPath.empty()) GTEST_SKIP() << "the build trusts a key whose private part it lacks";
    const ToolRun sign =
        Run("sign " + Quote(disc.string()) + " --key " + Quote(std::string(build_settings::DemoPrivateKeyPath)));
    // gtest does not run the test body after a skip or a fatal failure in SetUp, so the tests
    // below can rely on a signed disc.
    ASSERT_EQ(sign.status, 0) << sign.output;
  }
};

TEST_F(DemoKeyToolTest, VerifyPrintsProgressAndTheVerdict) {
  const ToolRun run = Run("verify " + Quote(disc.string()));
  EXPECT_EQ(run.status, 0) << run.output;
  std::string expected =
      "progress 0 Reading File System....\n"
      "progress 5 Decrypting Setup....\n"
      "progress 35 Unpacking File Information....\n"
      "progress 50 Reading File Information....\n"
      "progress 55 Verifying Installation....\n";
  // Adds 50 lines, from 56 to 105. The values run past 100 on purpose: the status window's meter
  // shows 105 as 100. The exact comparison below also rules out any log line in a good run.
  for (int i = 56; i <= 105; ++i) expected += "progress " + std::to_string(i) + " Verifying Installation....\n";
  expected += "verification passed\n";
  EXPECT_EQ(run.output, expected);
}

TEST_F(DemoKeyToolTest, FullVerifyListsEveryChangedFile) {
  WriteFile(disc / "07_HTML/0/0182.html", "changed");
  WriteFile(disc / "07_HTML/default.css", "changed");
  const ToolRun run = Run("verify --full " + Quote(disc.string()));
  EXPECT_EQ(run.status, 1);
  // The important file fails first; the full check of every file does not run after it.
  EXPECT_THAT(run.output, HasSubstr("log Datei 07_HTML\\default.css: Überprüfung fehlgeschlagen!\n"));
  EXPECT_THAT(run.output, ::testing::EndsWith(
                              "verification failed: Datei 07_HTML\\default.css: Überprüfung fehlgeschlagen!\n"));

  WriteFile(disc / "07_HTML/0/0183.html", "changed too");
  // Signing again records the files as they now stand, so default.css matches once more and only
  // the two pages changed below can fail.
  ASSERT_EQ(Run("sign " + Quote(disc.string()) + " --key " + Quote(std::string(build_settings::DemoPrivateKeyPath)))
                .status,
            0);
  WriteFile(disc / "07_HTML/0/0182.html", "changed again");
  WriteFile(disc / "07_HTML/0/0183.html", "changed again");
  const ToolRun full = Run("verify --full " + Quote(disc.string()));
  EXPECT_EQ(full.status, 1);
  // Both pages must be logged: the full check goes on after the first file that fails.
  EXPECT_THAT(full.output, HasSubstr("log Datei 07_HTML\\0\\0182.html: Überprüfung fehlgeschlagen!\n"));
  EXPECT_THAT(full.output, HasSubstr("log Datei 07_HTML\\0\\0183.html: Überprüfung fehlgeschlagen!\n"));
  EXPECT_THAT(full.output, HasSubstr("progress 100 Verifying Installation....\n"));
  // The passing run above goes on to 105, while this one, with files that failed, must end at 100.
  EXPECT_THAT(full.output, Not(HasSubstr("progress 101 ")));
  EXPECT_TRUE(fs::is_empty(tmp / ("verbaluce-" + std::to_string(::geteuid()))));
}

TEST_F(DemoKeyToolTest, FullVerifyListsEveryUnlistedFile) {
  WriteFile(disc / "07_HTML/0/0999.html", "added");
  WriteFile(disc / "setup.exe", "added");
  const ToolRun full = Run("verify --full " + Quote(disc.string()));
  EXPECT_EQ(full.status, 1);
  // Each file gives a log line and then an "unlisted" line, and the page in 07_HTML comes before
  // setup.exe.
  EXPECT_THAT(full.output, HasSubstr("log Unlisted File | 07_HTML\\0\\0999.html\n"
                                     "unlisted 07_HTML\\0\\0999.html\n"
                                     "log Unlisted File | setup.exe\n"
                                     "unlisted setup.exe\n"));
  // The verdict names only the first of the unlisted files.
  EXPECT_THAT(full.output, ::testing::EndsWith("verification failed: Unlisted File | 07_HTML\\0\\0999.html\n"));

  // The start window offers setup.exe: the normal run fails on it too, the added page it leaves.
  const ToolRun normal = Run("verify " + Quote(disc.string()));
  EXPECT_EQ(normal.status, 1);
  EXPECT_THAT(normal.output, ::testing::EndsWith("log Unlisted File | setup.exe\nunlisted setup.exe\n"
                                                 "verification failed: Unlisted File | setup.exe\n"));
  fs::remove(disc / "setup.exe");
  // The added page 0999.html is still on the disc, so removing setup.exe alone turns the failure
  // into a pass.
  EXPECT_EQ(Run("verify " + Quote(disc.string())).status, 0);
}

// Runs of one user at the same time: each has temporary names of its own.
TEST_F(DemoKeyToolTest, TwentyVerificationsAtOnceAllPass) {
  constexpr int kRuns = 20;
  std::vector<FILE*> pipes;
  // The tool's own output is thrown away and the shell prints only its exit status into the pipe.
  // That little text cannot fill a pipe, so no run has to wait while the others are being read.
  const std::string command = "TMPDIR=" + Quote(tmp.string()) + " " + Quote(VERBALUCE_CD_TOOL) + " verify " +
                              Quote(disc.string()) + " >/dev/null 2>&1; echo $?";
  // popen returns without waiting for the command, so all runs are started before the first result
  // is read and can overlap in the same temporary folder.
  for (int i = 0; i < kRuns; ++i) pipes.push_back(::popen(command.c_str(), "r"));
  int passed = 0;
  for (FILE* pipe : pipes) {
    ASSERT_NE(pipe, nullptr);
    char status[16] = {};
    // A run that passes prints "0" and a line end; any other status, or no line at all, is not
    // counted.
    if (std::fgets(status, sizeof status, pipe) && std::string(status) == "0\n") ++passed;
    ::pclose(pipe);
  }
  EXPECT_EQ(passed, kRuns);
  EXPECT_TRUE(fs::is_empty(tmp / ("verbaluce-" + std::to_string(::geteuid()))));
}

// Someone else made the shared folder first: the run takes a folder of its own, passes, and
// removes that folder when it ends.
TEST_F(DemoKeyToolTest, AForeignSharedFolderLeavesAGoodDiscPassing) {
  // This is the name that the tool would pick for its own working folder, so the run meets a
  // folder that belongs to another user.
  const fs::path shared = tmp / ("verbaluce-" + std::to_string(::geteuid()));
  fs::create_directories(shared);
  // Giving a folder to another user takes root rights; without them the case cannot be set up, and
  // the test is skipped rather than failed.
  if (::chown(shared.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to give a folder away";
  ::chmod(shared.c_str(), 0777);
  const ToolRun run = Run("verify " + Quote(disc.string()));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, ::testing::EndsWith("verification passed\n"));
  EXPECT_TRUE(fs::is_empty(shared));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp)) left.push_back(entry.path().filename().string());
  // Only the foreign folder may be left, which shows that the folder the run made for itself is
  // gone.
  EXPECT_EQ(left, std::vector<std::string>{shared.filename().string()});
}

// The fingerprint is the one the openssl tool gives for the public key.
TEST_F(ToolTest, KeyFingerprintIsTheSha256OfTheDerPublicKey) {
  ASSERT_EQ(Run("keygen " + Quote(keys.string())).status, 0);
  // openssl turns the PEM text into the DER bytes, and sha256sum hashes those, so the expected
  // value comes from outside the program.
  FILE* pipe = ::popen(("openssl pkey -pubin -in " + Quote((keys / "public.pem").string()) +
                        " -outform DER | sha256sum").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  ::pclose(pipe);
  // sha256sum prints 64 hexadecimal digits followed by blanks and a file name; only the digits are
  // compared.
  EXPECT_EQ(KeyFingerprint(ReadPrivateKeyFile(keys / "private.pem").public_key), "SHA256:" + std::string(line, 64));
}

// Names that Windows, or the Joliet tree of the disc's image, would not give back as they stand:
// each is refused with its reason, and nothing is signed.
TEST_F(ToolTest, SignAndIsoRefuseNamesThatWindowsReadersWouldNotFind) {
  // 100 letters and the 4 characters of ".pdf" make 104, one more than the 103 that the reason
  // names.
  const std::string long_name = std::string(100, 'L') + ".pdf";
  const struct {
    std::string name;  // below 02_Contents
    std::string reason;
    // A case that leaves this out is shown under its plain name. Only the name with a tab needs
    // its own form, because the tool prints the tab as a backslash and a t.
    std::string shown = name;  // as the line shows it
  } cases[] = {
      {"aux.pdf", "a Windows device name"},
      {"nul.txt", "a Windows device name"},
      {"COM1.pdf", "a Windows device name"},
      {"lpt9", "a Windows device name"},
      {"Con .pdf", "a Windows device name"},
      {"a<b.pdf", "holds \"<\", which Windows does not allow in a name"},
      {"a>b.pdf", "holds \">\", which Windows does not allow in a name"},
      {"Q&A: intro.pdf", "holds \":\", which Windows does not allow in a name"},
      {"say \"hi\".pdf", "holds \"\"\", which Windows does not allow in a name"},
      {"a|b.pdf", "holds \"|\", which Windows does not allow in a name"},
      {"why?.pdf", "holds \"?\", which Windows does not allow in a name"},
      {"all*.pdf", "holds \"*\", which Windows does not allow in a name"},
      {"back\\slash.pdf", "holds \"\\\", which Windows does not allow in a name"},
      {"tab\there.pdf", "holds the control character U+0009, which Windows does not allow in a name", "tab\\there.pdf"},
      {"a;b.pdf", "holds \";\", which the image's Joliet tree (what Windows reads) turns into \"_\""},
      {"notes.", "ends in a dot, which Windows drops"},
      {"notes ", "ends in a blank, which Windows drops"},
      {long_name, "has 104 characters; the image's Joliet tree (what Windows reads) holds 103"},
      {"content.pdf", "differs from 02_Contents/Content.pdf only in case"},
      {"\xE2\x82\xAC\xE2\x80\x89.pdf", "a character outside the disc's code page (Windows-1252)"},
  };
  ASSERT_EQ(Run("keygen " + Quote(keys.string())).status, 0);
  const std::string key = Quote((keys / "private.pem").string());
  // Each case puts one bad name on the disc and removes it again, so the count in the message
  // stays at 1 and no case affects the next.
  for (const auto& c : cases) {
    const fs::path file = disc / "02_Contents" / c.name;
    WriteFile(file, "x");
    const ToolRun sign = Run("sign " + Quote(disc.string()) + " --key " + key);
    EXPECT_EQ(sign.status, 1) << c.name;
    EXPECT_EQ(sign.output, "verbaluce-cd sign: refused name: 02_Contents/" + c.shown + ": " + c.reason +
                               "\nverbaluce-cd sign: 1 name that Windows readers would not find; nothing written\n")
        << c.name;
    EXPECT_FALSE(fs::exists(disc / "registry.sig")) << c.name;
    fs::remove(file);
  }
  // A folder's name counts as a file's, and every refused name is named.
  WriteFile(disc / "PRN" / "x.pdf", "x");
  // The final dot is the fault in this name; without it, 0184.html would be accepted.
  WriteFile(disc / "07_HTML" / "0" / "0184.html.", "x");
  const ToolRun iso = Run("iso " + Quote(disc.string()) + " " + Quote((folder.path() / "disc.iso").string()));
  EXPECT_EQ(iso.status, 1);
  // The folder PRN is reported once by its own name, with no line for the x.pdf inside it. That
  // makes two names in all, listed with 07_HTML before PRN.
  EXPECT_EQ(iso.output,
            "verbaluce-cd iso: refused name: 07_HTML/0/0184.html.: ends in a dot, which Windows drops\n"
            "verbaluce-cd iso: refused name: PRN: a Windows device name\n"
            "verbaluce-cd iso: 2 names that Windows readers would not find; no image written\n");
  EXPECT_FALSE(fs::exists(folder.path() / "disc.iso"));
}

TEST_F(ToolTest, BadUsageAndUnreadableInputExitWithStatus2) {
  // The cases are a missing argument, an unknown option, a disc folder that does not exist, a
  // missing or unreadable key, and an option without its value. All of them must give 2, apart
  // from the 1 of a disc that is refused.
  const std::string cases[] = {
      "verify",
      "verify --fast " + Quote(disc.string()),
      "verify " + Quote((folder.path() / "none").string()),
      "sign " + Quote(disc.string()),
      "sign " + Quote(disc.string()) + " --key " + Quote((folder.path() / "none.pem").string()),
      "sign " + Quote(disc.string()) + " --key " + Quote(std::string(build_settings::DemoPrivateKeyPath)) +
          " --ed25519-key",
      "sign " + Quote(disc.string()) + " --key " + Quote(std::string(build_settings::DemoPrivateKeyPath)) +
          " --ed25519-key " + Quote((folder.path() / "none.pem").string()),
      "keygen",
  };
  for (const std::string& arguments : cases) EXPECT_EQ(Run(arguments).status, 2) << arguments;
}

}  // namespace

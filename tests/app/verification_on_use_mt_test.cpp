// Verification on use: every command that hands a file of the disc to the desktop (a page by
// number or from a result window, the document buttons and installers, a booklet, the search's
// explanation, a print from the archive, the wrong-CD window's two documents) does so only once
// the file has matched the registry of the running verification. The verification thread runs
// against a fake main loop; the launches are recorded by the launcher's stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/proclamations.h"
#include "app/theme_booklets.h"
#include "base/autorun_resource.h"
#include "base/check_failed.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "base/use_check.h"
#include "fixtures/disc_sandbox.h"
#include "search/result_window.h"
#include "support/log_capture.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/verify_helpers.h"

using namespace verify_test;

namespace {

// The main thread's side of the status window: what the checks before use show on it.
class StatusRecorder : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view, std::int32_t) override { OnMainThread(); }
  void HideStatus() override {
    OnMainThread();
    hidden = true;
  }
  void ReportFileCheck(std::int32_t progress) override {
    OnMainThread();
    file_checks.push_back(progress);
  }
  void EndFileCheck() override {
    OnMainThread();
    file_checks.push_back(-1);
  }
  bool hidden = false;
  std::vector<std::int32_t> file_checks;  // each report's progress; -1 for the end of a read

 private:
  void OnMainThread() const { EXPECT_EQ(std::this_thread::get_id(), main_thread_); }
  const std::thread::id main_thread_ = std::this_thread::get_id();
};

// A result window that records its read-error boxes.
class FakeResultWindow : public ResultWindowView {
 public:
  void ShowErrorBox(std::u16string_view, std::u16string_view text) override { boxes.emplace_back(text); }
  void Close() override {}
  std::vector<std::u16string> boxes;
};

// The installer is large enough for the status window's meter.
const std::string kInstaller = "MZ" + std::string(std::size_t{3} << 20, 'i');
const std::string kBooklet = "05_Vellaro/Theme Booklets/2 DIO PARLA ANCORA OGGI.pdf";

class VerificationOnUse : public AppSandbox {
 protected:
  VerificationOnUse() {
    WriteDiscFiles(disc());
    AddDiscFile("setup.exe", "MZ setup");
    AddDiscFile("01_Readme/AdbeRdr812_it_IT.exe", kInstaller);
    AddDiscFile("05_Vellaro/All Proclamations.pdf", "%PDF-1.4 all");
    AddDiscFile(kBooklet, "%PDF-1.4 booklet 2");
    MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 0182"}});
    SetNoticeHandler([this](std::u16string_view text, std::u16string_view, std::u16string_view) {
      notices.emplace_back(text);
    });
  }
  ~VerificationOnUse() override {
    StopVerificationThread();
    SetNoticeHandler(nullptr);
  }

  void Sign(const TestKey& key = SigningKey()) { WriteSignature(disc(), DiscRegistry(disc()), key); }

  // The verification starts; its first report waits for the loop, so that nothing is known of the
  // registry until the loop is pumped. No file is sampled: only the checks before use read pages.
  void Start() {
    VerificationOptions options;
    options.trusted_key = SigningKey().key.public_key;
    options.sample_count = 0;
    StartVerificationThread(status, loop.Poster(), options);
  }
  bool PumpUntilVerified() {
    return loop.PumpUntil([] { return !VerificationThreadRunning(); }) && (loop.Pump(), true);
  }
  bool PumpUntilLaunched() {
    return loop.PumpUntil([&] { return !Launches().empty(); });
  }
  bool PumpUntilCheckFailed() {
    return loop.PumpUntil([] { return CheckFailed.load(); });
  }

  static Launch Opened(const fs::path& folder, const std::string& file) {
    return {PathToUtf8(folder), "open", file};
  }
  void NoticeFromTheCommand(const std::u16string& text) { notices.push_back(text); }

  FakeMainLoop loop;
  std::shared_ptr<StatusRecorder> status = std::make_shared<StatusRecorder>();
  std::vector<std::u16string> notices;
};

// ---- waiting for the registry -------------------------------------------------------------------

TEST_F(VerificationOnUse, APageOpenedBeforeTheRegistryIsKnownOpensOnceItHasMatched) {
  Sign();
  Start();
  // The command returns at once; nothing is opened while the registry is not known.
  OpenProclamation(u"182", [this](const std::u16string& text) { NoticeFromTheCommand(text); });
  EXPECT_TRUE(Launches().empty());
  ASSERT_TRUE(PumpUntilLaunched());
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened(disc() / "07_HTML" / "0", "0182.html")});
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(notices.empty());
  ASSERT_TRUE(PumpUntilVerified());
  EXPECT_TRUE(status->hidden);
  EXPECT_FALSE(CheckFailed);
}

TEST_F(VerificationOnUse, AVerificationThatFailsMeanwhileOpensNothing) {
  Sign(OtherKey());  // the disc's key is not the trusted one: the registry is never read
  Start();
  OpenProclamation(u"0182", nullptr);
  ASSERT_TRUE(PumpUntilVerified());
  EXPECT_TRUE(CheckFailed);
  loop.Pump();
  EXPECT_TRUE(Launches().empty());
}

TEST_F(VerificationOnUse, AVerificationStoppedMeanwhileOpensNothing) {
  Sign();
  Start();
  OpenProclamation(u"0182", nullptr);
  StopVerificationThread();
  loop.Pump();
  EXPECT_TRUE(Launches().empty());
  EXPECT_FALSE(CheckFailed);
}

// ---- each command that hands a file over --------------------------------------------------------

struct Command {
  const char* name;
  std::string file;  // UTF-8, "/" separators
  std::function<void()> run;
};

void PrintTo(const Command& command, std::ostream* os) { *os << command.name; }

class EveryCommand : public VerificationOnUse, public ::testing::WithParamInterface<Command> {};

TEST_P(EveryCommand, OpensItsFileWhenItMatches) {
  Sign();
  Start();
  GetParam().run();
  ASSERT_TRUE(PumpUntilLaunched());
  const fs::path file = (disc() / PathFromUtf8(GetParam().file)).make_preferred();
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened(file.parent_path(), PathToUtf8(file.filename()))});
  EXPECT_FALSE(CheckFailed);
}

TEST_P(EveryCommand, OpensNothingWhenItsFileHasBeenChanged) {
  Sign();
  AddDiscFile(GetParam().file, "changed after signing");
  Start();
  GetParam().run();
  ASSERT_TRUE(PumpUntilCheckFailed());
  ASSERT_TRUE(PumpUntilVerified());
  EXPECT_TRUE(Launches().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryCommand,
    ::testing::Values(
        Command{"PageByNumber", "07_HTML/0/0183.html", [] { OpenProclamation(u"0183", nullptr); }},
        Command{"PageFromAResultWindow", "07_HTML/0/0183.html",
                [] {
                  FakeResultWindow window;
                  OpenHitPage(u"0183 L’amore di Dio", window);
                  EXPECT_TRUE(window.boxes.empty());
                }},
        Command{"ReaderInstaller", "01_Readme/AdbeRdr812_it_IT.exe", InstallAcrobat},
        Command{"Setup", "setup.exe", InstallSoftware},
        Command{"Contents", "02_Contents/Content.pdf", OpenContent},
        Command{"Introduction", "02_Contents/Introduction.pdf", OpenIntroduction},
        Command{"OrderForm", "02_Contents/OrderForm.IT.pdf", OpenOrderForm},
        Command{"AllProclamations", "05_Vellaro/All Proclamations.pdf", OpenAllProclamations},
        Command{"ThemesOverview", "07_HTML/themes_overview.html", OpenThemesOverview},
        Command{"SearchExplanation", "09_data/index.html", OpenSearchExplanation},
        Command{"Booklet", kBooklet, [] { OpenBookletAt(1); }}),
    [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// ---- what the checks find -----------------------------------------------------------------------

TEST_F(VerificationOnUse, AnUnlistedPageIsNotOpenedAndTheRunFails) {
  Sign();
  AddDiscFile("07_HTML/9/9999.html", "<html>planted</html>");
  ScopedLogCapture log;
  Start();
  OpenProclamation(u"9999", [this](const std::u16string& text) { NoticeFromTheCommand(text); });
  ASSERT_TRUE(PumpUntilCheckFailed());
  ASSERT_TRUE(PumpUntilVerified());
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(notices.empty());
  bool logged = false;
  for (const LoggedMessage& message : log.Messages())
    logged = logged || (message.text == "Unlisted File" && message.data == "07_HTML\\9\\9999.html");
  EXPECT_TRUE(logged);
  // After the failure a command ends the program, as after a failed verification.
  OpenProclamation(u"0182", nullptr);
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(VerificationOnUse, AChangedPageIsLoggedAsTheVerificationLogsIt) {
  Sign();
  AddDiscFile("07_HTML/0/0183.html", "changed after signing");
  ScopedLogCapture log;
  Start();
  OpenProclamation(u"0183", nullptr);
  ASSERT_TRUE(PumpUntilCheckFailed());
  ASSERT_TRUE(PumpUntilVerified());
  bool logged = false;
  for (const LoggedMessage& message : log.Messages())
    logged = logged || message.text == "Datei 07_HTML\\0\\0183.html: \xDC" "berpr\xFC" "fung fehlgeschlagen!";
  EXPECT_TRUE(logged);
}

TEST_F(VerificationOnUse, ARegistryKeyInOtherCaseNamesTheSameFile) {
  Registry registry = DiscRegistry(disc());
  for (auto& [name, digest] : registry)
    if (name == "07_HTML\\0\\0183.html") name = "07_html\\0\\0183.HTML";
  WriteSignature(disc(), registry, SigningKey());
  Start();
  OpenProclamation(u"0183", nullptr);
  ASSERT_TRUE(PumpUntilLaunched());
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened(disc() / "07_HTML" / "0", "0183.html")});
  EXPECT_FALSE(CheckFailed);
}

TEST_F(VerificationOnUse, AMissingPageShowsItsNoticeAsBefore) {
  Sign();
  Start();
  OpenProclamation(u"0999", [this](const std::u16string& text) { NoticeFromTheCommand(text); });
  EXPECT_EQ(notices, std::vector<std::u16string>{FormatText(sProclamationMissing, u"0999")});
  ASSERT_TRUE(PumpUntilVerified());
  EXPECT_TRUE(Launches().empty());
  EXPECT_FALSE(CheckFailed);
}

TEST_F(VerificationOnUse, ABigFileIsReadOffTheMainThreadWithTheStatusMeter) {
  Sign();
  Start();
  ASSERT_TRUE(PumpUntilVerified());
  InstallAcrobat();
  ASSERT_TRUE(PumpUntilLaunched());
  loop.Pump();
  // The meter runs from 0 to 100, then the read ends, before the installer is started.
  const std::vector<std::int32_t>& shown = status->file_checks;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown[shown.size() - 2], 100);
  EXPECT_EQ(shown.back(), -1);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end() - 1));
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened(disc() / "01_Readme", "AdbeRdr812_it_IT.exe")});
  // A small file shows no meter.
  status->file_checks.clear();
  OpenOrderForm();
  ASSERT_TRUE(loop.PumpUntil([&] { return Launches().size() == 2; }));
  EXPECT_TRUE(status->file_checks.empty());
}

// ---- printing from the archive ------------------------------------------------------------------

class PrintingOnUse : public VerificationOnUse {
 protected:
  ~PrintingOnUse() override { StopVerificationThread(); }  // before the archive goes
  std::vector<Launch> Prints() const {
    std::vector<Launch> prints;
    for (const Launch& launch : Launches())
      if (launch.verb == "print") prints.push_back(launch);
    return prints;
  }
  bool Print(const std::u16string& number) {
    return PrintProclamation(&archive, number, [this](const std::u16string& text) { NoticeFromTheCommand(text); });
  }
  Launch PrintLaunch(const std::string& copy) const {
    return {TempFolder().string(), "print", (TempFolder() / copy).string()};
  }
  ProclamationArchive archive;
};

TEST_F(PrintingOnUse, TheArchiveIsCheckedOnceARunBeforeTheFirstPrint) {
  // An archive large enough for the meter: the meter shows how often it is read.
  MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 0182"}, {"0183", std::string(std::size_t{2} << 20, 'p')}});
  Sign();
  archive.Open(ProclamationArchivePath());
  Start();
  EXPECT_TRUE(Print(u"0182"));
  EXPECT_TRUE(Prints().empty());  // nothing is extracted before the archive has matched
  ASSERT_TRUE(loop.PumpUntil([&] { return Prints().size() == 1; }));
  EXPECT_TRUE(Print(u"0182"));
  ASSERT_TRUE(loop.PumpUntil([&] { return Prints().size() == 2; }));
  EXPECT_EQ(Prints(), (std::vector<Launch>{PrintLaunch("qz0182.pdf"), PrintLaunch("qz0182-2.pdf")}));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0182-2.pdf"), "%PDF-1.4 0182");
  EXPECT_EQ(std::count(status->file_checks.begin(), status->file_checks.end(), -1), 1);
  EXPECT_FALSE(CheckFailed);
}

// The entry is written off the window thread, where the archive was checked, with the status
// window's meter: a big entry froze the window while it was written.
TEST_F(PrintingOnUse, ABigEntryIsExtractedWithTheMeter) {
  const std::string big(std::size_t{3} << 20, 'p');
  MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 0182"}, {"0183", big}});
  Sign();
  archive.Open(ProclamationArchivePath());
  Start();
  EXPECT_TRUE(Print(u"0182"));
  ASSERT_TRUE(loop.PumpUntil([&] { return Prints().size() == 1; }));
  const std::vector<std::int32_t> archive_check = status->file_checks;  // the archive's digest
  ASSERT_EQ(std::count(archive_check.begin(), archive_check.end(), -1), 1);

  EXPECT_TRUE(Print(u"0183"));
  ASSERT_TRUE(loop.PumpUntil([&] { return Prints().size() == 2 && status->file_checks.back() == -1; }));
  const std::vector<std::int32_t> extraction(status->file_checks.begin() + static_cast<std::ptrdiff_t>(archive_check.size()),
                                             status->file_checks.end());
  ASSERT_GE(extraction.size(), 3u);
  EXPECT_TRUE(std::is_sorted(extraction.begin(), extraction.end() - 1));
  EXPECT_EQ(extraction[extraction.size() - 2], 100);
  EXPECT_EQ(Prints().back(), PrintLaunch("qz0183.pdf"));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0183.pdf"), big);
  EXPECT_TRUE(notices.empty());
}

// The launcher's stand-in ends with an error, as the desktop's does without a printer, a PDF reader
// or a browser; the launcher's end is awaited off the window thread and the notice shown on it.
TEST_F(PrintingOnUse, WhatTheDesktopCannotTakeIsReported) {
  MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 0182"}});
  Sign();
  archive.Open(ProclamationArchivePath());
  const test_fixtures::ScopedEnv failing("VERBALUCE_SHELL_STATUS", "1");
  Start();
  EXPECT_TRUE(Print(u"0182"));
  OpenProclamation(u"182", [this](const std::u16string& text) { NoticeFromTheCommand(text); });
  ASSERT_TRUE(loop.PumpUntil([&] { return notices.size() == 2; }));
  // The two waits end in either order.
  std::sort(notices.begin(), notices.end());
  EXPECT_EQ(notices, (std::vector<std::u16string>{FormatText(sDocumentNotOpened, u"0182.html"),
                                                  FormatText(sPrintNotHandedOver, u"0182")}));
  // The two launchers run at the same time: each records itself when it gets to it.
  EXPECT_THAT(Launches(), ::testing::UnorderedElementsAre(PrintLaunch("qz0182.pdf"),
                                                          Opened(disc() / "07_HTML" / "0", "0182.html")));
  EXPECT_FALSE(fs::exists(TempFolder() / "qz0182.pdf"));  // not handed over: removed
  EXPECT_FALSE(CheckFailed);
}

TEST_F(PrintingOnUse, ADamagedEntryIsReported) {
  const std::string content(4096, 'P');
  MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", content}});
  const fs::path file = disc() / "05_Vellaro/data.zip";
  std::string bytes = ReadFile(file);
  bytes[bytes.find(content) + 2000] ^= 1;  // the checksum fails at the end of the read
  WriteFile(file, bytes);
  Sign();  // the disc as published: its archive is the registered one
  archive.Open(ProclamationArchivePath());
  Start();
  EXPECT_TRUE(Print(u"0182"));
  ASSERT_TRUE(loop.PumpUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices, std::vector<std::u16string>{FormatText(sPrintNotPrepared, u"0182")});
  EXPECT_TRUE(Prints().empty());
  EXPECT_TRUE(Tree(TempFolder()).empty());
}

// The window closes (its clean-up) while a print waits for the archive's check: the print then
// makes no copy and shows nothing.
TEST_F(PrintingOnUse, APrintThatEndsAfterTheCleanUpLeavesNothing) {
  MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 0182"}});
  Sign();
  archive.Open(ProclamationArchivePath());
  Start();
  EXPECT_TRUE(Print(u"0182"));
  archive.Close();
  DeletePrintedCopies();
  // The checks take their requests in turn: once a later one is answered, the print has ended.
  bool later_answered = false;
  CheckBeforeUse(ProclamationArchiveName(), [&](UseVerdict) { later_answered = true; });
  ASSERT_TRUE(loop.PumpUntil([&] { return later_answered; }));
  loop.Pump();
  EXPECT_TRUE(Prints().empty());
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(Tree(TempFolder()).empty());
}

TEST_F(PrintingOnUse, AChangedArchivePrintsNothing) {
  Sign();
  MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 a forged 0182"}});
  archive.Open(ProclamationArchivePath());
  Start();
  EXPECT_TRUE(Print(u"0182"));
  ASSERT_TRUE(PumpUntilCheckFailed());
  ASSERT_TRUE(PumpUntilVerified());
  EXPECT_TRUE(Prints().empty());
  EXPECT_FALSE(fs::exists(TempFolder() / "qz0182.pdf"));
  EXPECT_FALSE(fs::exists(TempFolder() / "0182"));
}

// ---- the wrong-CD window ------------------------------------------------------------------------

class WrongCdWindowOnUse : public VerificationOnUse {
 protected:
  WrongCdWindowOnUse() { CheckFailed = true; }  // the window is shown once a verification has failed
  TfrmError window;
};

TEST_F(WrongCdWindowOnUse, AChangedOrderFormIsNotOpenedAndANoticeNamesTheWindowsAddress) {
  Sign();
  AddDiscFile("02_Contents/OrderForm.IT.pdf", "%PDF-1.4 an order form with another address");
  Start();
  ASSERT_TRUE(PumpUntilVerified());
  window.btnPrintClick();
  ASSERT_TRUE(loop.PumpUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices, std::vector<std::u16string>{std::u16string(sChangedFileNotice)});
  // The installer matches: it starts.
  window.btnAcrobatClick();
  ASSERT_TRUE(PumpUntilLaunched());
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened(disc() / "01_Readme", "AdbeRdr812_it_IT.exe")});
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(WrongCdWindowOnUse, AChangedInstallerIsNotStarted) {
  Sign();
  AddDiscFile("01_Readme/AdbeRdr812_it_IT.exe", "MZ a replaced installer");
  Start();
  window.btnAcrobatClick();  // before the registry is known: it waits for it
  ASSERT_TRUE(loop.PumpUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices, std::vector<std::u16string>{std::u16string(sChangedFileNotice)});
  window.btnPrintClick();
  ASSERT_TRUE(PumpUntilLaunched());
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened(disc() / "02_Contents", "OrderForm.IT.pdf")});
}

TEST_F(WrongCdWindowOnUse, WithoutARegistryNeitherDocumentIsOpened) {
  Sign(OtherKey());
  Start();
  ASSERT_TRUE(PumpUntilVerified());
  window.btnPrintClick();
  window.btnAcrobatClick();
  ASSERT_TRUE(loop.PumpUntil([&] { return notices.size() == 2; }));
  EXPECT_TRUE(Launches().empty());
}

}  // namespace

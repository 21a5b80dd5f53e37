// The start window's behaviour (TfrmMain) without a toolkit: a fake view records what the
// handlers ask of it and forwards the actions it is asked to trigger.
#include "app/autorun_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/autorun_resource.h"
#include "base/check_failed.h"
#include "base/message_box.h"
#include "base/native_file.h"
#include "base/shell_launcher.h"
#include "base/termination.h"
#include "fixtures/disc_sandbox.h"
#include "fixtures/failure.h"
#include "fixtures/zip_writing.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchVolltext_Unicode.h"
#include "search/autorun_data.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace {

using C = MainControl;
using A = MainAction;

// Attaches itself to the form when made and detaches when destroyed, so the form must outlive it:
// the tests declare the form first and the view after it. What the form asks for is recorded in
// order in public members, which a test reads, clears or changes directly.
class FakeMainView : public MainWindowView {
 public:
  explicit FakeMainView(TfrmMain& form) : form_(form) {
    // The three search fields start with the texts of the form's own table, as a real window would
    // show them. A test then changes an entry to play the user typing.
    for (C field : {C::SucheThemen, C::SucheVolltext, C::SucheKundgabe}) texts[field] = form.Look(field).text;
    form_.SetView(this);
  }
  ~FakeMainView() override { form_.SetView(nullptr); }
  FakeMainView(const FakeMainView&) = delete;
  FakeMainView& operator=(const FakeMainView&) = delete;

  void ShowLook(MainControl control) override { looks_shown.push_back(control); }
  // at() throws for a field without an entry, so a handler that reads any control but the three
  // search fields fails the test instead of getting an empty text.
  std::u16string FieldText(MainControl field) const override { return texts.at(field); }
  void SelectAll(MainControl field) override { selected.push_back(field); }
  // The action is noted before it runs, and it does run: a key press in a test goes the whole way
  // to the recorded launch or the opened window.
  void TriggerAction(MainAction action) override {
    triggered.push_back(action);
    form_.Execute(action);
  }
  void StopTimer1() override { ++timer_stops; }
  // The first entry of a submenu creates its list, and further entries are appended, so a menu
  // filled twice would show up as doubled lists.
  void AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) override {
    menu[submenu].emplace_back(caption, tag);
  }
  ScreenPoint WindowOrigin() const override { return origin; }
  void PopupBookletMenu(ScreenPoint at) override { popups.push_back(at); }
  // Runs the form's close handler at once, within the call, so a test can look at the clean-up as
  // soon as the closing command returns.
  void Close() override {
    ++closes;
    form_.FormClose();
  }
  // Returns without waiting for a user. The search text and the result lines are copied here
  // because the window is only lent for the call.
  void ShowModal(TfrmSuchVolltext& window) override {
    fulltext_windows.emplace_back(window.SearchText, window.Look(FulltextControl::BegriffBox).lines);
  }
  void ShowModal(TfrmSuchThemen& window) override { topic_windows.push_back(window.SearchText); }

  std::map<MainControl, std::u16string> texts;
  std::vector<MainControl> looks_shown;
  std::vector<MainControl> selected;
  std::vector<MainAction> triggered;
  int timer_stops = 0;
  std::map<int, std::vector<std::pair<std::u16string, int>>> menu;
  // Two different non-zero values, so that a popup position that leaves out the window's origin or
  // swaps its axes is noticed.
  ScreenPoint origin{100, 50};
  std::vector<ScreenPoint> popups;
  int closes = 0;
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> fulltext_windows;
  std::vector<std::u16string> topic_windows;

 private:
  TfrmMain& form_;
};

// Records the starts of the verification (FormCreate's last step) instead of starting it.
class StarterRecorder {
 public:
  // The starter holds a pointer to this object, so the destructor takes it out again before the
  // recorder goes. A test makes the recorder before FormCreate runs, as that is when the start is
  // asked for.
  StarterRecorder() {
    SetVerificationStarter([this](std::shared_ptr<VerificationProgress>, VerificationOptions options) {
      starts.push_back(options.lower_priority);
    });
  }
  ~StarterRecorder() { SetVerificationStarter(nullptr); }
  std::vector<bool> starts;  // lower priority, one per start
};

// A disc with everything that creation looks for: the signature, both installers and an archive
// holding the single proclamation 0182. Tests take away or damage what they need before they call
// Create.
class StartWindowBehaviour : public AppSandbox {
 protected:
  StartWindowBehaviour() {
    // The loaded search data is not part of the form, so it is dropped both before and after each
    // test; otherwise one test could search in the data of another.
    FreeSearchData();
    for (const char* file : {"registry.sig", "setup.exe", "01_Readme/AdbeRdr812_it_IT.exe", "07_HTML/0/0182.html"})
      AddDiscFile(file);
    // The documents' folders: a document is opened with its folder as the working directory.
    for (const char* folder : {"02_Contents", "05_Vellaro/Theme Booklets", "09_data"})
      fs::create_directories(disc() / folder);
    MakeZip(disc() / "05_Vellaro/data.zip", {{"0182", "%PDF-1.4 0182"}});
  }
  ~StartWindowBehaviour() override {
    FreeSearchData();
    // A test may have pointed this global at a window on its own stack, which is gone by now.
    frmError = nullptr;
  }

  // The start window made as a view makes it: the view attaches, then FormCreate runs.
  void Create() {
    view_ = std::make_unique<FakeMainView>(form_);
    form_.FormCreate();
  }

  // Writes a tiny search index by paths relative to the current directory, which is the sandbox's
  // disc. AMORE is found in 0182 and 0183, but only 0182 gets a title, so a search for it also
  // covers the case of a missing title.
  static void WriteSearchData() {
    DSet stop_words;
    stop_words.Insert(Atom::WideString(u"CHE"));
    WriteObjectFile("09_data/qzs.od", &stop_words);
    DMap index;
    index.Put(Atom::WideString(u"AMORE"), Atom::WideString(u"0182 0183"));
    WriteObjectFile("09_data/qz.od", &index);
    DMap titles;
    titles.Put(Atom::WideString(u"0182"), Atom::WideString(u"L’amore di Dio"));
    WriteObjectFile("09_data/qzt.od", &titles);
  }

  // The launch expected for a document: its folder as the working directory and the bare file
  // name. An empty folder means the disc itself. disc() is a canonical path, so the result can be
  // compared with the physical path that the recording shell writes down.
  Launch Opened(const std::string& folder, const std::string& file) const {
    fs::path workdir = folder.empty() ? disc() : disc() / PathFromUtf8(folder);
    return {PathToUtf8(workdir.make_preferred()), "open", file};
  }

  // Declared before view_, so that it is destroyed after it: the view's destructor still calls
  // SetView on the form.
  TfrmMain form_;
  std::unique_ptr<FakeMainView> view_;
};

// ---- creation -------------------------------------------------------------------------------

TEST_F(StartWindowBehaviour, CreationSelectsTheNumberFieldAndStartsTheVerification) {
  StarterRecorder starter;
  Create();
  EXPECT_EQ(view_->selected, std::vector<MainControl>{C::SucheKundgabe});
  // The selection made by creation does not count as entering the field, so the first real enter
  // selects the text again.
  EXPECT_FALSE(form_.SearchFieldSelected);
  EXPECT_FALSE(form_.BookletMenuBuilt);
  // The archive is checked, not opened: the first print opens it.
  EXPECT_TRUE(form_.Unzip.IsLocated());
  EXPECT_FALSE(form_.Unzip.IsOpen());
  EXPECT_EQ(starter.starts, std::vector<bool>{true});  // at lower priority
  // Both installers are there: only a system that does not start them (Linux) leaves them out.
  const std::vector<MainControl> installers_left_out = {C::btnInstallAcrobat, C::btnInstallSoftware, C::btnInstallAcrobat};
  // Without the installers three looks are shown: the missing setup changes both buttons, then the
  // missing reader installer changes the Acrobat button once more.
  EXPECT_EQ(view_->looks_shown, StartsOnThisSystem("setup.exe") ? std::vector<MainControl>{} : installers_left_out);
  EXPECT_FALSE(TerminationRequested());
}

// Runs creation for the four combinations of the two installer files, with a new form and view for
// each.
TEST_F(StartWindowBehaviour, InstallButtonsFollowTheirFiles) {
  const struct {
    bool setup, installer;
    bool acrobat_shown;
    int acrobat_top;
    bool software_shown;
  } cases[] = {
      {true, true, true, 64, true},
      {false, true, true, 88, false},
      {true, false, false, 64, true},
      {false, false, false, 88, false},
  };
  // Where the installers do not start (Linux), they are left out as missing ones are.
  const bool installers_start = StartsOnThisSystem("setup.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setup " << c.setup << ", installer " << c.installer);
    // Both files are written anew in each round, since an earlier round may have removed them.
    AddDiscFile("setup.exe");
    AddDiscFile("01_Readme/AdbeRdr812_it_IT.exe");
    if (!c.setup) fs::remove(disc() / "setup.exe");
    if (!c.installer) fs::remove(disc() / "01_Readme/AdbeRdr812_it_IT.exe");
    const bool setup = c.setup && installers_start, installer = c.installer && installers_start;
    // Finds the row for what counts as present on this system, which may differ from the row being
    // run. Where installers do not start, the row with setup and without installer looks up false
    // and false, thus the last row: both buttons hidden, top 88. The table holds all four
    // combinations, so the search always finds one.
    const auto& e = *std::find_if(std::begin(cases), std::end(cases),
                                  [&](const auto& row) { return row.setup == setup && row.installer == installer; });
    TfrmMain form;
    FakeMainView view(form);
    form.FormCreate();
    EXPECT_EQ(form.Look(C::btnInstallAcrobat).visible, e.acrobat_shown);
    EXPECT_EQ(form.Look(C::btnInstallAcrobat).bounds.top, e.acrobat_top);
    EXPECT_EQ(form.Look(C::btnInstallSoftware).visible, e.software_shown);
    // The button below keeps its place in every case; only the Acrobat button moves, from 64 to 88
    // when the setup is missing.
    EXPECT_EQ(form.Look(C::btnContent).bounds.top, 128);
    // What changed was shown again.
    std::vector<MainControl> changed;
    // A missing setup hides its own button and moves the Acrobat button, hence two entries. A
    // missing reader installer adds the Acrobat button again, even if it is already in the list.
    if (!setup) changed = {C::btnInstallAcrobat, C::btnInstallSoftware};
    if (!installer) changed.push_back(C::btnInstallAcrobat);
    EXPECT_EQ(view.looks_shown, changed);
  }
}

TEST_F(StartWindowBehaviour, AnArchiveThatCannotBeOpenedThrowsOnceTheRestOfCreationHasRun) {
  const fs::path archive = disc() / "05_Vellaro" / "data.zip";
  const struct {
    const char* what;
    std::function<void()> damage;
    std::string reason;
  } cases[] = {
      {"missing", [&] { fs::remove(archive); }, "No such file"},
      {"empty", [&] { WriteFile(archive, ""); }, "Not a zip archive"},
      {"no archive", [&] { WriteFile(archive, std::string(100, 'x')); }, "Not a zip archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without an archive. Removing a file that is already gone is no error, so
    // the case that removes it again works too.
    fs::remove(archive);
    c.damage();
    // Gives the button step a visible effect, by which the checks below can tell that it ran in
    // spite of the archive's error.
    fs::remove(disc() / "setup.exe");
    StarterRecorder starter;
    TfrmMain form;
    FakeMainView view(form);
    EXPECT_EQ(test_fixtures::MessageOf([&] { form.FormCreate(); }),
              "Cannot open archive " + archive.string() + ": " + c.reason);
    // Every other step ran: the buttons follow their files, the number field is selected and the
    // verification started.
    EXPECT_EQ(form.Look(C::btnInstallAcrobat).bounds.top, 88);
    EXPECT_FALSE(form.Look(C::btnInstallSoftware).visible);
    EXPECT_EQ(view.selected, std::vector<MainControl>{C::SucheKundgabe});
    EXPECT_EQ(starter.starts, std::vector<bool>{true});
    EXPECT_FALSE(form.Unzip.IsLocated());
    // Printing finds no proclamation; the archive is not tried again.
    std::vector<std::u16string> notices;
    // The handler writes to a local vector, so it is taken out again before the vector goes out of
    // scope at the end of the round.
    SetNoticeHandler([&](std::u16string_view text, auto, auto) { notices.emplace_back(text); });
    EXPECT_FALSE(form.PrintProclamation(u"0182"));
    SetNoticeHandler(nullptr);
    EXPECT_EQ(notices, std::vector<std::u16string>{FormatText(sProclamationMissing, u"0182")});
    EXPECT_TRUE(Launches().empty());
  }
}

TEST_F(StartWindowBehaviour, TheFirstPrintOpensTheArchiveAndReportsWhenItCannot) {
  Create();
  ASSERT_TRUE(form_.Unzip.IsLocated());
  EXPECT_TRUE(form_.PrintProclamation(u"0182"));
  EXPECT_TRUE(form_.Unzip.IsOpen());
  EXPECT_TRUE(fs::exists(TempFolder() / "qz0182.pdf"));
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_EQ(Launches()[0].verb, "print");

  // An archive whose end looks whole but whose directory is damaged passes the check at creation;
  // its error comes with the first print, once, and then every number is missing.
  const fs::path archive = disc() / "05_Vellaro" / "data.zip";
  std::string bytes = ReadFile(archive);
  // Finds the signature that starts a directory entry of a ZIP file. The length is given with the
  // literal, and the search runs from the end, where the directory lies behind the entries' data.
  // With one entry in the archive this is its only directory record.
  const std::size_t directory = bytes.rfind(std::string("PK\1\2", 4));
  ASSERT_NE(directory, std::string::npos);
  // Only the directory entry's signature is spoilt. The end record stays as it was, which is why
  // the check at creation still finds the archive.
  bytes[directory + 2] = 'X';
  WriteFile(archive, bytes);
  // A second form is needed: form_ has already opened the undamaged archive.
  TfrmMain form;
  FakeMainView view(form);
  form.FormCreate();
  ASSERT_TRUE(form.Unzip.IsLocated());
  EXPECT_EQ(test_fixtures::MessageOf([&] { form.PrintProclamation(u"0182"); }),
            "Cannot open archive " + archive.string() + ": Not a zip archive");
  std::vector<std::u16string> notices;
  SetNoticeHandler([&](std::u16string_view text, auto, auto) { notices.emplace_back(text); });
  EXPECT_FALSE(form.PrintProclamation(u"0182"));
  SetNoticeHandler(nullptr);
  EXPECT_EQ(notices, std::vector<std::u16string>{FormatText(sProclamationMissing, u"0182")});
}

// A data.zip that ends with zip64 end records, as a writer that streams or holds more than 65,535
// entries makes it (the end record's directory offset escaped), prints as any other.
TEST_F(StartWindowBehaviour, PrintsFromAnArchiveWithZip64EndRecords) {
  const fs::path archive = disc() / "05_Vellaro" / "data.zip";
  // Replaced before Create, because creation already locates the archive.
  WriteFile(archive, test_fixtures::WithZip64EndRecords(test_fixtures::ZipBytes({{"0182", "%PDF-1.4 0182"}})));
  Create();
  EXPECT_TRUE(form_.PrintProclamation(u"0182"));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0182.pdf"), "%PDF-1.4 0182");
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_EQ(Launches()[0].verb, "print");
}

TEST_F(StartWindowBehaviour, MissingRegistrySignatureRequestsTerminationAndCreationGoesOn) {
  fs::remove(disc() / "registry.sig");
  Create();
  // The request is only noted and nothing is thrown, so the later steps of creation can be
  // checked. The sandbox clears it when the test ends.
  EXPECT_TRUE(TerminationRequested());
  EXPECT_TRUE(form_.Unzip.IsLocated());
  EXPECT_EQ(view_->selected, std::vector<MainControl>{C::SucheKundgabe});
}

// ---- search fields --------------------------------------------------------------------------

TEST_F(StartWindowBehaviour, EnteringAFieldSelectsItsTextOnce) {
  Create();
  // Drops the selection that creation made, so that only those of the handlers are counted.
  view_->selected.clear();
  form_.OnSuchfeldEnter(C::SucheVolltext);
  EXPECT_EQ(view_->selected, std::vector<MainControl>{C::SucheVolltext});
  EXPECT_TRUE(form_.SearchFieldSelected);
  EXPECT_TRUE(form_.SelectOnNextClick);
  // Entered again without leaving: the text is already selected.
  form_.OnSuchfeldEnter(C::SucheVolltext);
  EXPECT_EQ(view_->selected.size(), 1u);
}

TEST_F(StartWindowBehaviour, FirstClickAfterEnteringSelectsAllTheSecondPlacesTheCaret) {
  Create();
  view_->selected.clear();
  form_.OnSuchfeldEnter(C::SucheVolltext);
  form_.OnSuchfeldClick(C::SucheVolltext);
  // One selection comes from the enter and one from the click. The first click uses up
  // SelectOnNextClick, so the second leaves the selection alone.
  EXPECT_EQ(view_->selected, (std::vector<MainControl>{C::SucheVolltext, C::SucheVolltext}));
  EXPECT_TRUE(form_.SearchFieldSelected);
  EXPECT_FALSE(form_.SelectOnNextClick);
  form_.OnSuchfeldClick(C::SucheVolltext);
  EXPECT_EQ(view_->selected.size(), 2u);  // the click places the caret
}

TEST_F(StartWindowBehaviour, LeavingAFieldLetsTheNextEnterSelectAgain) {
  Create();
  view_->selected.clear();
  form_.OnSuchfeldEnter(C::SucheVolltext);
  form_.OnSuchfeldExit(C::SucheVolltext);
  EXPECT_FALSE(form_.SearchFieldSelected);
  form_.OnSuchfeldEnter(C::SucheKundgabe);
  form_.OnSuchfeldClick(C::SucheKundgabe);
  // Three selections: the enter of the first field, then the enter and the click of the second.
  // Leaving a field selects nothing, but it resets the state that would have kept the second enter
  // from selecting.
  EXPECT_EQ(view_->selected, (std::vector<MainControl>{C::SucheVolltext, C::SucheKundgabe, C::SucheKundgabe}));
}

TEST_F(StartWindowBehaviour, EnterInTheNumberFieldOpensTheProclamation) {
  Create();
  view_->selected.clear();
  form_.SucheKundgabeKeyPress(u'1');
  EXPECT_TRUE(view_->triggered.empty());
  // Blanks around the number are ignored and it is filled up to four digits: " 182 " opens
  // 0182.html.
  view_->texts[C::SucheKundgabe] = u" 182 ";
  form_.SucheKundgabeKeyPress(u'\r');
  EXPECT_EQ(view_->selected, std::vector<MainControl>{C::SucheKundgabe});
  EXPECT_EQ(view_->triggered, std::vector<MainAction>{A::cmdSearchRevelation});
  // Opened, not printed.
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened("07_HTML/0", "0182.html")});
}

TEST_F(StartWindowBehaviour, EnterInTheFulltextFieldStartsTheFulltextSearch) {
  WriteSearchData();
  Create();
  view_->selected.clear();
  // Differs from the index word AMORE in its case and by a leading blank, and is found all the
  // same. The window still receives the text unchanged.
  view_->texts[C::SucheVolltext] = u" Amore";
  form_.SucheVolltextKeyPress(u'a');
  EXPECT_TRUE(view_->triggered.empty());
  form_.SucheVolltextKeyPress(u'\r');
  EXPECT_EQ(view_->selected, std::vector<MainControl>{C::SucheVolltext});
  EXPECT_EQ(view_->triggered, std::vector<MainAction>{A::cmdSearchFulltext});
  ASSERT_EQ(view_->fulltext_windows.size(), 1u);
  EXPECT_EQ(view_->fulltext_windows[0].first, u" Amore");  // as typed
  EXPECT_EQ(view_->fulltext_windows[0].second,
            (std::vector<std::u16string>{u"0182 L’amore di Dio",
                                         u"0183 " + std::u16string(sNotYetTranslated)}));
  EXPECT_TRUE(Launches().empty());
}

TEST_F(StartWindowBehaviour, EnterInTheTopicFieldRunsItsAction) {
  Create();
  form_.SucheThemenKeyPress(u'\r');
  EXPECT_EQ(view_->triggered, std::vector<MainAction>{A::cmdSearchThemes});
}

// ---- booklet menu, timer, commands ------------------------------------------------------------

TEST_F(StartWindowBehaviour, FirstActivationFillsTheBookletMenuOnce) {
  Create();
  form_.FormActivate();
  form_.FormActivate();
  EXPECT_TRUE(form_.BookletMenuBuilt);
  // 170 entries in all. The tags run on across the submenus, so the second one starts with 31 and
  // the last entry of the sixth has 170.
  const std::size_t sizes[] = {30, 30, 30, 30, 30, 20};
  int tag = 0;
  for (int submenu = 0; submenu < 6; ++submenu) {
    ASSERT_EQ(view_->menu[submenu].size(), sizes[submenu]);
    for (const auto& [caption, entry_tag] : view_->menu[submenu]) EXPECT_EQ(entry_tag, ++tag);
  }
  EXPECT_EQ(view_->menu[0].front().first, u"2 DIO PARLA ANCORA OGGI");
  EXPECT_EQ(view_->menu[5].back().first, u"152 Gesu’ Cristo");

  // The tag is the entry's position, not the number in its caption: tag 1 belongs to booklet 2,
  // and tag 69 opens the file that starts with 70_1.
  form_.BookletMenuItemClick(69);
  EXPECT_EQ(Launches(), std::vector<Launch>{Opened("05_Vellaro/Theme Booklets", "70_1 IL RITORNO A DIO Parte 1.pdf")});
}

TEST_F(StartWindowBehaviour, BookletButtonOpensThePopupOverItsLowerLeftCorner) {
  Create();
  form_.Execute(A::cmdThemeBookletsMenu);
  EXPECT_EQ(view_->popups.size(), 1u);
  // With the fake view's origin of 100, 50 the popup is expected at 492, 353.
  EXPECT_EQ(view_->popups[0].x, 100 + 384 + 8);
  EXPECT_EQ(view_->popups[0].y, 50 + 280 + 25 - 2);
}

TEST_F(StartWindowBehaviour, TimerShowsTheWrongCDWindowOnce) {
  Create();
  // A failure seen before the wrong-CD window exists keeps the timer polling.
  CheckFailed = true;
  form_.Timer1Timer();
  EXPECT_TRUE(form_.Timer1Enabled());
  EXPECT_EQ(view_->timer_stops, 0);
  // Taken back so that the next tick shows the other waiting state: a window that exists but no
  // failure.
  CheckFailed = false;

  TfrmError error_window;
  frmError = &error_window;
  form_.Timer1Timer();
  EXPECT_FALSE(error_window.Visible());
  EXPECT_TRUE(form_.Timer1Enabled());

  CheckFailed = true;
  form_.Timer1Timer();
  EXPECT_TRUE(error_window.Visible());
  EXPECT_FALSE(form_.Timer1Enabled());
  EXPECT_EQ(view_->timer_stops, 1);
  error_window.FormClose();
  // CheckFailed is still set here. The window stays closed because the timer was switched off when
  // it was first shown.
  form_.Timer1Timer();
  EXPECT_FALSE(error_window.Visible());
  EXPECT_EQ(view_->timer_stops, 1);
}

TEST_F(StartWindowBehaviour, ActionsRunTheirCommandsAndButtonsShowThem) {
  Create();
  form_.Execute(A::cmdContent);
  form_.Execute(A::cmdIntroduction);
  form_.OvcURL1Click();
  // The sandbox has only the folders of these documents, not the files: the launch is recorded
  // without them.
  EXPECT_EQ(Launches(), (std::vector<Launch>{Opened("02_Contents", "Content.pdf"),
                                             Opened("02_Contents", "Introduction.pdf"),
                                             Opened("09_data", "index.html")}));
  EXPECT_EQ(TfrmMain::ActionOf(C::TntBitBtn4), A::cmdPrintRevelation);
  // The close button has no action of its own in the table, which is told by nullopt and not by an
  // error.
  EXPECT_EQ(TfrmMain::ActionOf(C::btnClose), std::nullopt);
  EXPECT_EQ(form_.Look(C::TntBitBtn4).text, u"Stampare");
  EXPECT_EQ(form_.Look(C::TntBitBtn4).glyph, 6);
  EXPECT_EQ(form_.Look(C::btnContent).glyph_margin, 5);
  EXPECT_EQ(form_.Look(C::TntBitBtn2).glyph_margin, -1);
  EXPECT_FALSE(form_.Look(C::SucheThemen).visible);
  EXPECT_FALSE(form_.Look(C::SucheThemen).enabled);
}

// What the window opens and what the verification requires to be registered are the same files:
// every command and click is run, and each file handed to the launcher is named by its path on
// the disc.
TEST_F(StartWindowBehaviour, EveryDocumentThatTheCommandsOpenIsOneTheVerificationGuards) {
  const std::vector<std::string>& guarded = StartWindowFiles();
  for (std::string name : guarded) {
    // The guarded names are written with backslashes, while AddDiscFile takes paths with slashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    AddDiscFile(name);
  }
  WriteSearchData();
  Create();
  // With empty fields the searches, the number and its print open nothing; they show notices.
  for (auto& [field, text] : view_->texts) text.clear();
  SetNoticeHandler([](std::u16string_view, auto, auto) {});
  // Actions and controls are both run through, so a document may be opened more than once; the set
  // below makes that harmless.
  for (const TfrmMain::ActionRow& action : TfrmMain::kActions) form_.Execute(action.id);
  for (const TfrmMain::ControlRow& control : TfrmMain::kControls) form_.Click(control.id);
  SetNoticeHandler(nullptr);
  EXPECT_FALSE(TerminationRequested());

  std::set<std::string> opened;
  for (const Launch& launch : Launches()) {
    EXPECT_EQ(launch.verb, "open") << launch.file;
    // Turns the launch back into a guarded name: working directory 02_Contents and file
    // Content.pdf give 02_Contents\Content.pdf. For a document at the top of the disc the relative
    // folder is ".", and the file name stands alone.
    std::string folder = fs::relative(fs::path(launch.workdir), disc()).generic_string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    opened.insert(folder == "." ? launch.file : folder + "\\" + launch.file);
  }
  // Compared as whole sets, so the test fails both for an opened file that is not guarded and for
  // a guarded one that nothing opens.
  EXPECT_EQ(opened, std::set<std::string>(guarded.begin(), guarded.end()));
}

TEST_F(StartWindowBehaviour, CloseEndsWithTheCloseCleanUp) {
  Create();
  form_.Execute(A::cmdPrintRevelation);  // prints 0182 into the temporary folder
  ASSERT_TRUE(fs::exists(TempFolder() / "qz0182.pdf"));
  // Goes through the view: the command asks it to close, and the fake's Close runs FormClose,
  // which closes the archive and removes the unpacked file.
  form_.cmdCloseExecute();
  EXPECT_EQ(view_->closes, 1);
  EXPECT_FALSE(form_.Unzip.IsOpen());
  EXPECT_FALSE(fs::exists(TempFolder() / "qz0182.pdf"));
}

}  // namespace

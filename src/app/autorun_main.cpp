/*
 * Implements the start window without a toolkit: how its controls look, what its commands do and
 * how it reacts to events, with visible effects asked of view_ and skipped while no view is
 * attached. The constructor sets the complete look, FormCreate adapts it to the files present and
 * starts the verification, and FormActivate fills the booklet menu once. Commands arrive in
 * Execute, which picks a member function by the action's number. Printing goes through one shared
 * archive, Unzip, which FormCreate locates, PrintProclamation opens and FormClose closes.
 */
#include "app/autorun_main.h"

#include <exception>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchVolltext_Unicode.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace {

constexpr int kGlyphMargin = 5;

// The enumerators serve as array positions, so actions_ and the command table in Execute must list
// their entries in the enumerators' order.
std::size_t Index(MainControl control) { return static_cast<std::size_t>(control); }
std::size_t Index(MainAction action) { return static_cast<std::size_t>(action); }

ControlLook Label(std::string_view name, Rect bounds, std::u16string_view text) {
  ControlLook look;
  look.name = name;
  look.bounds = bounds;
  look.text = text;
  return look;
}

// The text stays empty here: the constructor's last loop fills it from the bound action, and
// btnClose sets its own. The default margin of -1 centres glyph and caption together.
ControlLook Button(std::string_view name, Rect bounds, int glyph_margin = -1) {
  ControlLook look = Label(name, bounds, {});
  look.glyph_margin = glyph_margin;
  return look;
}

void Notice(const std::u16string& text) { ShowNotice(text); }

}  // namespace

// Holds the edit fields and buttons only. The topic search's field and button keep their places
// although the constructor hides and disables them.
const std::array<MainControl, 15> TfrmMain::kTabOrder = {
    MainControl::btnClose,          MainControl::SucheThemen,   MainControl::SucheVolltext,
    MainControl::SucheKundgabe,     MainControl::btnInstallAcrobat, MainControl::btnInstallSoftware,
    MainControl::btnContent,        MainControl::TntBitBtn1,    MainControl::TntBitBtn2,
    MainControl::TntBitBtn3,        MainControl::TntBitBtn4,    MainControl::btnOrderForm,
    MainControl::TntBitBtn5,        MainControl::btnThemeBooklets, MainControl::TntBitBtn6};

TfrmMain::TfrmMain() {
  // No title bar is shown; the caption is seen in the task bar.
  window_.caption = u"Verbaluce";
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PointFont("MS Sans Serif", 8);
  window_.colour = Rgb{255, 255, 255};

  // Each entry gives an action's name, caption and glyph number. Entries are found by position, so
  // inserting one in the middle means changing MainAction and kCommands alike.
  actions_ = {{
      {"cmdInstallAcrobat", u"Installare Adobe Reader", 0},
      {"cmdInstallSoftware", u"Install CD on hard disk", 0},
      {"cmdContent", u"Panoramica CD", 2},
      {"cmdIntroduction", u"Introduzione", 2},
      {"cmdOrderForm", u"Stampare il modulo per l’ordinazione", 2},
      {"cmdThemeBookletsMenu", u"Libretti tematici", 2},
      {"cmdAllProclamations", u"Tutte le Comunicazioni", 2},
      {"cmdThemesOverview", u"Panoramica sui temi", 4},
      {"cmdClose", u"Chiudere la finestra", -1},
      {"cmdSearchThemes", u"Ricerca", 7},
      {"cmdSearchFulltext", u"Ricerca", 7},
      {"cmdSearchRevelation", u"Ricerca", 7},
      {"cmdPrintRevelation", u"Stampare", 6},
  }};

  using C = MainControl;
  // Replaces the whole look, so whatever is added to a control later, such as its accessible name
  // or an action's caption, must come after this call for it.
  const auto set = [this](C control, ControlLook look) { looks_[Index(control)] = std::move(look); };
  set(C::Panel1, Label("Panel1", {0, 0, kClientWidth, kClientHeight}, {}));
  set(C::Image1, Label("Image1", {8, 8, 353, 417}, {}));
  ControlLook heading = Label("TntLabel1", {395, 16, 80, 32}, u"Indice");
  heading.font = PixelFont("Arial", 27);
  heading.font.bold = true;
  heading.font.underline = true;
  set(C::TntLabel1, heading);
  set(C::TntLabel2, Label("TntLabel2", {497, 32, 60, 13}, u"Agosto 2009"));
  set(C::btnInstallAcrobat, Button("btnInstallAcrobat", {384, 64, 177, 25}, kGlyphMargin));
  set(C::btnInstallSoftware, Button("btnInstallSoftware", {384, 88, 177, 25}, kGlyphMargin));
  set(C::btnContent, Button("btnContent", {384, 128, 177, 25}, kGlyphMargin));
  set(C::btnOrderForm, Button("btnOrderForm", {384, 152, 177, 25}, kGlyphMargin));
  set(C::TntBitBtn6, Button("TntBitBtn6", {384, 232, 177, 25}, kGlyphMargin));
  set(C::TntBitBtn5, Button("TntBitBtn5", {384, 256, 177, 25}, kGlyphMargin));
  set(C::btnThemeBooklets, Button("btnThemeBooklets", {384, 280, 177, 25}, kGlyphMargin));
  // The topic search is switched off in this edition: its caption, field and button are hidden,
  // field and button disabled, and nothing shows or enables them.
  ControlLook topic_caption = Label("Label5", {13, 324, 126, 13}, u"Ricerca nei libretti tematici:");
  topic_caption.visible = false;
  set(C::Label5, topic_caption);
  ControlLook topic_field = Label("SucheThemen", {156, 323, 111, 21}, u"Parole di ricerca");
  topic_field.visible = topic_field.enabled = false;
  set(C::SucheThemen, topic_field);
  ControlLook topic_button = Button("TntBitBtn1", {267, 322, 70, 22});
  topic_button.visible = topic_button.enabled = false;
  set(C::TntBitBtn1, topic_button);
  set(C::Label6, Label("Label6", {13, 352, 114, 13}, u"Ricerca dell’intero testo:"));
  set(C::SucheVolltext, Label("SucheVolltext", {156, 347, 111, 21}, u"Parole di ricerca"));
  set(C::TntBitBtn2, Button("TntBitBtn2", {267, 346, 70, 22}));
  set(C::Label3, Label("Label3", {14, 376, 27, 13}, u"Aprire"));
  set(C::SucheKundgabe, Label("SucheKundgabe", {156, 371, 43, 21}, u"0182"));
  set(C::TntBitBtn3, Button("TntBitBtn3", {196, 369, 70, 22}));
  set(C::TntBitBtn4, Button("TntBitBtn4", {267, 369, 70, 22}));
  // ActionOf binds no action to this button, so it carries its own caption and glyph, and the loop
  // at the end leaves them alone.
  ControlLook close = Button("btnClose", {424, 376, 97, 25});
  close.text = u"Close";
  close.glyph = 8;
  set(C::btnClose, close);
  set(C::OvcURL1, Label("OvcURL1", {31, 401, 83, 13}, u"Su questa ricerca"));

  // Screen readers: the panel by the window's caption, the picture by what it shows, each edit
  // field by its label.
  looks_[Index(C::Panel1)].accessible_name = window_.caption;
  looks_[Index(C::Image1)].accessible_name = u"Copertina di Verbaluce";
  looks_[Index(C::SucheThemen)].accessible_name = Look(C::Label5).text;
  looks_[Index(C::SucheVolltext)].accessible_name = Look(C::Label6).text;
  looks_[Index(C::SucheKundgabe)].accessible_name = Look(C::Label3).text;

  // A button bound to an action shows the action's caption and glyph.
  for (std::size_t i = 0; i < kMainControlCount; ++i) {
    // For example, TntBitBtn2 is bound to cmdSearchFulltext and so gets the caption Ricerca and
    // glyph 7.
    if (const auto action = ActionOf(static_cast<MainControl>(i))) {
      looks_[i].text = Action(*action).caption;
      looks_[i].glyph = Action(*action).glyph;
    }
  }
}

const ControlLook& TfrmMain::Look(MainControl control) const { return looks_[Index(control)]; }
ControlLook& TfrmMain::MutableLook(MainControl control) { return looks_[Index(control)]; }
const ActionLook& TfrmMain::Action(MainAction action) const { return actions_[Index(action)]; }

// Ties buttons to actions. Controls outside the list, among them btnClose, give nullopt;
// cmdIntroduction and cmdClose have no button here.
std::optional<MainAction> TfrmMain::ActionOf(MainControl control) {
  switch (control) {
    case MainControl::btnInstallAcrobat: return MainAction::cmdInstallAcrobat;
    case MainControl::btnInstallSoftware: return MainAction::cmdInstallSoftware;
    case MainControl::btnContent: return MainAction::cmdContent;
    case MainControl::btnOrderForm: return MainAction::cmdOrderForm;
    case MainControl::TntBitBtn6: return MainAction::cmdAllProclamations;
    case MainControl::TntBitBtn5: return MainAction::cmdThemesOverview;
    case MainControl::btnThemeBooklets: return MainAction::cmdThemeBookletsMenu;
    case MainControl::TntBitBtn1: return MainAction::cmdSearchThemes;
    case MainControl::TntBitBtn2: return MainAction::cmdSearchFulltext;
    case MainControl::TntBitBtn3: return MainAction::cmdSearchRevelation;
    case MainControl::TntBitBtn4: return MainAction::cmdPrintRevelation;
    default: return std::nullopt;
  }
}

void TfrmMain::LookChanged(MainControl control) {
  if (view_) view_->ShowLook(control);
}

void TfrmMain::FormCreate() {
  BookletMenuBuilt = false;
  // Termination takes effect when the message loop starts; the steps below still run.
  if (!FileExists("registry.sig")) RequestTermination();
  // Printed copies are extracted into GetTempDir (PrintProclamation). The archive is only
  // checked here and opened at the first print. When it cannot be opened, the error is reported
  // once the rest has run: the verification must start whatever happened to the archive.
  std::exception_ptr archive_error;
  try {
    Unzip.Locate(ProclamationArchivePath());
  } catch (const Error&) {
    archive_error = std::current_exception();
  }
  if (!FileExists("setup.exe")) {
    // Without setup.exe the second button goes and the first takes its place: btnInstallAcrobat
    // moves from top 64 to 88, so the distance to btnContent at 128 stays as it was between the
    // groups.
    MutableLook(MainControl::btnInstallAcrobat).bounds.top = Look(MainControl::btnInstallSoftware).bounds.top;
    LookChanged(MainControl::btnInstallAcrobat);
    MutableLook(MainControl::btnInstallSoftware).visible = false;
    LookChanged(MainControl::btnInstallSoftware);
  }
  if (!FileExists(sAcrobatInstaller)) {
    MutableLook(MainControl::btnInstallAcrobat).visible = false;
    LookChanged(MainControl::btnInstallAcrobat);
  }
  if (view_) view_->SelectAll(MainControl::SucheKundgabe);
  // Cleared after the selection above, so that the first entry into a field selects its text and
  // arms SelectOnNextClick.
  SearchFieldSelected = false;
  StartCDVerification();
  if (archive_error) std::rethrow_exception(archive_error);
}

void TfrmMain::FormActivate() {
  // Activation can come again whenever the window returns to the front, and a second run would add
  // the entries twice.
  if (BookletMenuBuilt) return;
  const auto entries = BookletMenuEntries();
  // The outer index names the submenu the view adds to. The tag goes along with the caption, so
  // that a choice can be identified by number in BookletMenuItemClick.
  for (int submenu = 0; submenu < BookletSubmenuCount; ++submenu) {
    for (const BookletMenuEntry& entry : entries[static_cast<std::size_t>(submenu)]) {
      // A menu caption is shown through the ANSI code page.
      if (view_) view_->AddBookletMenuEntry(submenu, NarrowToWide(WideToNarrow(entry.Caption)), entry.Tag);
    }
  }
  BookletMenuBuilt = true;
}

// Close is called whether or not a print has opened the archive; the copies extracted for printing
// are deleted after it.
void TfrmMain::FormClose() {
  Unzip.Close();
  DeletePrintedCopies();
}

void TfrmMain::Timer1Timer() {
  // Until the wrong-CD window exists (it is made as the message loop starts) the timer polls on,
  // so that a failure seen before cannot stop it without the window being shown.
  if (!timer1_enabled_ || !CheckFailed || !frmError) return;
  // Switched off before the window is shown, so a tick that arrives meanwhile returns at the first
  // test.
  timer1_enabled_ = false;
  if (view_) view_->StopTimer1();
  if (frmError) frmError->Show();
}

// Entering a field selects its text, but a mouse click that enters it also places the caret and
// drops that selection. SelectOnNextClick therefore lets OnSuchfeldClick select once more and then
// clears itself, so a second click leaves the caret where the user put it.
void TfrmMain::OnSuchfeldEnter(MainControl field) {
  if (SearchFieldSelected) return;
  if (view_) view_->SelectAll(field);
  SearchFieldSelected = true;
  SelectOnNextClick = true;
}

void TfrmMain::OnSuchfeldExit(MainControl) { SearchFieldSelected = false; }

void TfrmMain::OnSuchfeldClick(MainControl field) {
  if (!SelectOnNextClick) return;
  if (view_) view_->SelectAll(field);
  SearchFieldSelected = true;
  SelectOnNextClick = false;
}

// Shared by the three search fields; keys other than Enter do nothing here. The text is selected
// first, so that further typing replaces it, and the action is started through the view rather
// than by calling Execute directly.
void TfrmMain::EnterInField(char16_t key, MainControl field, MainAction action) {
  if (key != u'\r' || !view_) return;
  view_->SelectAll(field);
  view_->TriggerAction(action);
}

void TfrmMain::SucheKundgabeKeyPress(char16_t key) {
  EnterInField(key, MainControl::SucheKundgabe, MainAction::cmdSearchRevelation);
}

void TfrmMain::SucheVolltextKeyPress(char16_t key) {
  EnterInField(key, MainControl::SucheVolltext, MainAction::cmdSearchFulltext);
}

void TfrmMain::SucheThemenKeyPress(char16_t key) {
  EnterInField(key, MainControl::SucheThemen, MainAction::cmdSearchThemes);
}

void TfrmMain::Execute(MainAction action) {
  if (!Action(action).enabled) return;
  using Command = void (TfrmMain::*)();
  // Positions follow MainAction: the second action, cmdInstallSoftware, reaches InstallCDClick.
  // Leaving an entry out would shift the later ones and put a null pointer at the end, without a
  // build error.
  static constexpr Command kCommands[kMainActionCount] = {
      &TfrmMain::cmdInstallAcrobatExecute, &TfrmMain::InstallCDClick,
      &TfrmMain::cmdContentExecute,        &TfrmMain::cmdIntroductionExecute,
      &TfrmMain::cmdOrderFormExecute,      &TfrmMain::cmdThemeBookletsMenuExecute,
      &TfrmMain::cmdAllProclamationsExecute, &TfrmMain::cmdThemesOverviewExecute,
      &TfrmMain::cmdCloseExecute,          &TfrmMain::cmdSearchThemesExecute,
      &TfrmMain::cmdSearchFulltextExecute, &TfrmMain::cmdSearchRevelationExecute,
      &TfrmMain::cmdPrintRevelationExecute,
  };
  (this->*kCommands[Index(action)])();
}

void TfrmMain::cmdInstallAcrobatExecute() { InstallAcrobat(); }
void TfrmMain::InstallCDClick() { InstallSoftware(); }
void TfrmMain::cmdContentExecute() { OpenContent(); }
void TfrmMain::cmdIntroductionExecute() { OpenIntroduction(); }
void TfrmMain::cmdOrderFormExecute() { OpenOrderForm(); }
void TfrmMain::cmdAllProclamationsExecute() { OpenAllProclamations(); }
void TfrmMain::cmdThemesOverviewExecute() { OpenThemesOverview(); }
void TfrmMain::OvcURL1Click() { OpenSearchExplanation(); }

void TfrmMain::cmdThemeBookletsMenuExecute() {
  if (!view_) return;
  // The button's bounds are relative to the window, so the window's origin is passed along with
  // them to find the menu's place: left 384, top 280 and height 25 for this button.
  const ScreenPoint window = view_->WindowOrigin();
  const Rect& button = Look(MainControl::btnThemeBooklets).bounds;
  view_->PopupBookletMenu(BookletPopupPoint(window.x, window.y, button.left, button.top, button.height));
}

void TfrmMain::BookletMenuItemClick(int tag) { OpenBookletAt(tag); }

void TfrmMain::cmdCloseExecute() {
  if (view_) view_->Close();
}

void TfrmMain::cmdSearchThemesExecute() {
  if (!view_) return;
  // The search gets its input and its effects as arguments: the field's text, a print function, a
  // notice function and a way to show its window. The first lambda keeps printing on this form's
  // archive.
  SearchThemes(
      view_->FieldText(MainControl::SucheThemen),
      [this](const std::u16string& number) { return PrintProclamation(number); }, Notice,
      [this](TfrmSuchThemen& window) { view_->ShowModal(window); });
}

void TfrmMain::cmdSearchFulltextExecute() {
  if (!view_) return;
  SearchFulltext(
      view_->FieldText(MainControl::SucheVolltext),
      [this](const std::u16string& number) { return PrintProclamation(number); }, Notice,
      [this](TfrmSuchVolltext& window) { view_->ShowModal(window); });
}

void TfrmMain::cmdSearchRevelationExecute() {
  if (view_) OpenProclamation(view_->FieldText(MainControl::SucheKundgabe), Notice);
}

void TfrmMain::cmdPrintRevelationExecute() {
  if (view_) PrintProclamation(view_->FieldText(MainControl::SucheKundgabe));
}

bool TfrmMain::PrintProclamation(const std::u16string& number) {
  // Called before each print, since FormCreate has only located the archive.
  Unzip.OpenLocated();
  // The leading :: picks the free function; without it the name would mean this member, whose
  // parameters differ.
  return ::PrintProclamation(&Unzip, number, Notice);
}

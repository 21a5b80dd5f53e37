#include "app/autorun_main.h"

#include <exception>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/shell_launcher.h"
#include "base/start_documents.h"
#include "base/termination.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchVolltext_Unicode.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace {

void Notice(const std::u16string& text) { ShowNotice(text); }

}  // namespace

TfrmMain::TfrmMain() : looks_(LooksOf(kControls)) {
  // No title bar is shown; the caption is seen in the task bar.
  window_.caption = kCaption;
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PointFont("MS Sans Serif", 8);
  window_.colour = Rgb{255, 255, 255};

  for (const ActionRow& row : kActions)
    actions_[IndexOf(row.id)] = {row.name, std::u16string(row.caption), row.glyph};
  for (const ControlRow& row : kControls) {
    ControlLook& look = looks_[IndexOf(row.id)];
    look.text = row.text;
    // A button bound to an action shows the action's caption and glyph.
    if (const auto action = ActionOf(row.id)) {
      look.text = Action(*action).caption;
      look.glyph = Action(*action).glyph;
    }
  }
}

const ControlLook& TfrmMain::Look(MainControl control) const { return looks_[IndexOf(control)]; }
ControlLook& TfrmMain::MutableLook(MainControl control) { return looks_[IndexOf(control)]; }
const ActionLook& TfrmMain::Action(MainAction action) const { return actions_[IndexOf(action)]; }

std::optional<MainAction> TfrmMain::ActionOf(MainControl control) {
  const ControlRow& row = kControls[IndexOf(control)];
  if (row.kind != ControlKind::Button) return std::nullopt;
  return row.action;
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
  // An installer this system cannot start is left out as a missing one is.
  if (!OfferedOnThisSystem(StartDocumentPath(StartDocument::SetupProgram))) {
    MutableLook(MainControl::btnInstallAcrobat).bounds.top = Look(MainControl::btnInstallSoftware).bounds.top;
    LookChanged(MainControl::btnInstallAcrobat);
    MutableLook(MainControl::btnInstallSoftware).visible = false;
    LookChanged(MainControl::btnInstallSoftware);
  }
  if (!OfferedOnThisSystem(StartDocumentPath(StartDocument::AcrobatInstaller))) {
    MutableLook(MainControl::btnInstallAcrobat).visible = false;
    LookChanged(MainControl::btnInstallAcrobat);
  }
  if (view_) view_->SelectAll(MainControl::SucheKundgabe);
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

void TfrmMain::FieldKeyPress(MainControl field, char16_t key) {
  if (key != u'\r' || !view_) return;
  view_->SelectAll(field);
  if (const auto action = kControls[IndexOf(field)].action) view_->TriggerAction(*action);
}

void TfrmMain::Click(MainControl control) {
  if (const auto action = ActionOf(control))
    Execute(*action);
  else
    RunClick(*this, kControls, control);
}

void TfrmMain::Execute(MainAction action) {
  if (!Action(action).enabled) return;
  (this->*kActions[IndexOf(action)].command)();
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

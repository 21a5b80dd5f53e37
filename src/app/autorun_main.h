// The start window TfrmMain as behaviour, without a toolkit: what it shows (Panel1 and its
// controls, the action list MainActionList), its own state, and its handlers: creation,
// activation (the booklet menu), the timer that polls the verification, closing, the search
// fields' selection and Enter key, and the commands.
//
// A view of the window (autorun_main_qt.h; a Win32 one later) places the controls from this
// description, attaches itself with SetView, calls FormCreate and forwards the window's events
// to the handlers; the handlers reach the window through MainWindowView.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/proclamations.h"
#include "app/theme_booklets.h"
#include "base/window_layout.h"

class TfrmSuchThemen;
class TfrmSuchVolltext;

// The controls of the start window, all on Panel1 (Panel1 itself first), in the order of the
// window description.
enum class MainControl {
  Panel1, Image1, TntLabel1, TntLabel2,
  btnInstallAcrobat, btnInstallSoftware, btnContent, btnOrderForm, TntBitBtn6, TntBitBtn5, btnThemeBooklets,
  Label5, SucheThemen, TntBitBtn1, Label6, SucheVolltext, TntBitBtn2,
  Label3, SucheKundgabe, TntBitBtn3, TntBitBtn4, btnClose, OvcURL1,
};
inline constexpr std::size_t kMainControlCount = 23;

// The actions of MainActionList, in the order of the window description.
enum class MainAction {
  cmdInstallAcrobat, cmdInstallSoftware, cmdContent, cmdIntroduction, cmdOrderForm,
  cmdThemeBookletsMenu, cmdAllProclamations, cmdThemesOverview, cmdClose,
  cmdSearchThemes, cmdSearchFulltext, cmdSearchRevelation, cmdPrintRevelation,
};
inline constexpr std::size_t kMainActionCount = 13;

// What an action shows on the buttons bound to it.
struct ActionLook {
  std::string_view name;
  std::u16string caption;
  int glyph = -1;  // image of the image list; -1: none
  bool enabled = true;
};

// What the start window's handlers ask of its view.
class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The look of a control (TfrmMain::Look) has changed: show it again.
  virtual void ShowLook(MainControl control) = 0;
  // The text of an edit field (SucheThemen, SucheVolltext, SucheKundgabe) as the user typed it.
  virtual std::u16string FieldText(MainControl field) const = 0;
  // Selects the whole text of an edit field.
  virtual void SelectAll(MainControl field) = 0;
  // Executes an action as the window's controls execute it: its command (TfrmMain::Execute)
  // runs only while the action is enabled.
  virtual void TriggerAction(MainAction action) = 0;
  // Timer1 stops for good.
  virtual void StopTimer1() = 0;
  // Appends an entry to booklet submenu 0 to 5 (mnuBoekjes1 to mnuBoekjes6); choosing it calls
  // BookletMenuItemClick with the tag.
  virtual void AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) = 0;
  // The screen position of the window's outer top-left corner.
  virtual ScreenPoint WindowOrigin() const = 0;
  // Opens ThemeBookletPopup with its top-left corner at a screen point.
  virtual void PopupBookletMenu(ScreenPoint at) = 0;
  // Closes the window as the system's close request does: FormClose runs, and the program ends.
  virtual void Close() = 0;
  // Shows a result window modally with the start window as its owner; returns when it has been
  // closed.
  virtual void ShowModal(TfrmSuchVolltext& window) = 0;
  virtual void ShowModal(TfrmSuchThemen& window) = 0;
};

class TfrmMain {
 public:
  // The design's description of the window; nothing else happens until FormCreate.
  TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  // The view the handlers reach (borrowed; nullptr: none, and the handlers change only the
  // description). A view attaches itself for its lifetime.
  void SetView(MainWindowView* view) { view_ = view; }

  static constexpr int kClientWidth = 579;
  static constexpr int kClientHeight = 433;
  static constexpr int kTimer1Interval = 50;  // milliseconds
  // Panel1's controls in tab order.
  static const std::array<MainControl, 15> kTabOrder;

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(MainControl control) const;
  const ActionLook& Action(MainAction action) const;
  // The action a button presents (its caption, glyph and enabled state, its click); none for the
  // other controls and for btnClose, which has a click of its own.
  static std::optional<MainAction> ActionOf(MainControl control);
  bool Timer1Enabled() const { return timer1_enabled_; }

  // The proclamation archive: checked by FormCreate, opened by the first print, closed by
  // FormClose.
  ProclamationArchive Unzip;

  // Own state.
  bool BookletMenuBuilt = false;
  bool SearchFieldSelected = false;
  bool SelectOnNextClick = false;

  // Event handlers. FormCreate runs every step of the window's set-up, the start of the
  // verification included, and then throws the archive's Error when the archive cannot be opened
  // (ProclamationArchive::Locate); the view reports it as the window framework reports an error
  // of a creation handler, and the window is still shown. Printing then finds no proclamation.
  void FormCreate();
  void FormActivate();
  void FormClose();
  void Timer1Timer();
  void OnSuchfeldEnter(MainControl field);
  void OnSuchfeldExit(MainControl field);
  void OnSuchfeldClick(MainControl field);
  void SucheKundgabeKeyPress(char16_t key);
  void SucheVolltextKeyPress(char16_t key);
  void SucheThemenKeyPress(char16_t key);

  // Runs an action's command while the action is enabled (what executing an action does).
  void Execute(MainAction action);

  // Commands.
  void cmdInstallAcrobatExecute();
  void InstallCDClick();
  void cmdContentExecute();
  void cmdIntroductionExecute();
  void cmdOrderFormExecute();
  void cmdThemeBookletsMenuExecute();
  void cmdAllProclamationsExecute();
  void cmdThemesOverviewExecute();
  void cmdCloseExecute();
  void cmdSearchThemesExecute();
  void cmdSearchFulltextExecute();
  void cmdSearchRevelationExecute();
  void cmdPrintRevelationExecute();
  void OvcURL1Click();
  void BookletMenuItemClick(int tag);

  // Prints a proclamation from the window's archive (also for the result windows); true when the
  // print request is on its way to the shell (it goes once the archive has passed its check). The first print opens the archive and throws the
  // archive's Error when that fails; from then on every number is missing.
  bool PrintProclamation(const std::u16string& number);

 private:
  ControlLook& MutableLook(MainControl control);
  void LookChanged(MainControl control);
  // Carriage return in a field: select its whole text, then execute its action.
  void EnterInField(char16_t key, MainControl field, MainAction action);

  MainWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kMainControlCount> looks_;
  std::array<ActionLook, kMainActionCount> actions_;
  bool timer1_enabled_ = true;
};

// The start window TfrmMain as behaviour, without a toolkit: what it shows (Panel1 and its
// controls, the action list MainActionList, both as tables: kControls and kActions), its own
// state, and its handlers: creation, activation (the booklet menu), the timer that polls the
// verification, closing, the search fields' selection and Enter key, and the commands.
//
// A view of the window (autorun_main_qt.h, autorun_main_win32.h) makes the controls and actions
// from the tables, places them as the looks say, attaches itself with SetView, calls FormCreate
// and forwards the window's events to the handlers; the handlers reach the window through
// MainWindowView. A control is added by its enumerator and its row (and an action by its
// enumerator, its row and its command); the views need nothing more.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/proclamations.h"
#include "app/theme_booklets.h"
#include "base/window_layout.h"
#include "base/window_table.h"

class TfrmSuchThemen;
class TfrmSuchVolltext;

// The controls of the start window, all on Panel1 (Panel1 itself first), in the order of the
// window description (TfrmMain::kControls has a row for each).
enum class MainControl {
  Panel1, Image1, TntLabel1, TntLabel2,
  btnInstallAcrobat, btnInstallSoftware, btnContent, btnOrderForm, TntBitBtn6, TntBitBtn5, btnThemeBooklets,
  Label5, SucheThemen, TntBitBtn1, Label6, SucheVolltext, TntBitBtn2,
  Label3, SucheKundgabe, TntBitBtn3, TntBitBtn4, btnClose, OvcURL1,
  kCount  // not a control: the number of them
};
inline constexpr std::size_t kMainControlCount = kCountOf<MainControl>;

// The actions of MainActionList, in the order of the window description (TfrmMain::kActions has a
// row for each).
enum class MainAction {
  cmdInstallAcrobat, cmdInstallSoftware, cmdContent, cmdIntroduction, cmdOrderForm,
  cmdThemeBookletsMenu, cmdAllProclamations, cmdThemesOverview, cmdClose,
  cmdSearchThemes, cmdSearchFulltext, cmdSearchRevelation, cmdPrintRevelation,
  kCount  // not an action: the number of them
};
inline constexpr std::size_t kMainActionCount = kCountOf<MainAction>;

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

  static constexpr std::u16string_view kCaption = u"Verbaluce";
  static constexpr int kClientWidth = 579;
  static constexpr int kClientHeight = 433;
  static constexpr int kTimer1Interval = 50;  // milliseconds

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
  // A key typed in an edit field: on carriage return its whole text is selected and its action
  // (its row's) executed. The three handlers of the description are this for their fields.
  void FieldKeyPress(MainControl field, char16_t key);
  void SucheKundgabeKeyPress(char16_t key) { FieldKeyPress(MainControl::SucheKundgabe, key); }
  void SucheVolltextKeyPress(char16_t key) { FieldKeyPress(MainControl::SucheVolltext, key); }
  void SucheThemenKeyPress(char16_t key) { FieldKeyPress(MainControl::SucheThemen, key); }
  // A click on a button or the hyperlink label: executes the action it presents, or runs its own
  // handler (btnClose, OvcURL1).
  void Click(MainControl control);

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
  // print request is on its way to the shell (it goes once the archive has passed its check). The
  // first print opens the archive and throws the archive's Error when that fails; from then on
  // every number is missing.
  bool PrintProclamation(const std::u16string& number);

  // The window's controls, all on Panel1, which fills the client area. Glyphs are those of the
  // image list ImageList (twelve 16 x 16 glyphs); a button bound to an action shows the action's.
  // The topic search is switched off in this edition: its caption, field and button are hidden,
  // field and button disabled, and nothing shows or enables them.
  using ControlRow = ::ControlRow<MainControl, TfrmMain, MainAction>;
  static constexpr ControlRow kControls[] = {
      {.id = MainControl::Panel1, .name = "Panel1", .kind = ControlKind::Panel,
       .bounds = {0, 0, kClientWidth, kClientHeight}, .accessible_name = kCaption},
      {.id = MainControl::Image1, .name = "Image1", .kind = ControlKind::Picture, .bounds = {8, 8, 353, 417},
       .accessible_name = u"Copertina di Verbaluce"},
      {.id = MainControl::TntLabel1, .name = "TntLabel1", .kind = ControlKind::Label, .bounds = {395, 16, 80, 32},
       .text = u"Indice", .font = {.family = "Arial", .size = 27, .bold = true, .underline = true}},
      {.id = MainControl::TntLabel2, .name = "TntLabel2", .kind = ControlKind::Label, .bounds = {497, 32, 60, 13},
       .text = u"Agosto 2009"},
      {.id = MainControl::btnInstallAcrobat, .name = "btnInstallAcrobat", .kind = ControlKind::Button,
       .bounds = {384, 64, 177, 25}, .glyph_margin = 5, .tab = 4, .action = MainAction::cmdInstallAcrobat},
      {.id = MainControl::btnInstallSoftware, .name = "btnInstallSoftware", .kind = ControlKind::Button,
       .bounds = {384, 88, 177, 25}, .glyph_margin = 5, .tab = 5, .action = MainAction::cmdInstallSoftware},
      {.id = MainControl::btnContent, .name = "btnContent", .kind = ControlKind::Button,
       .bounds = {384, 128, 177, 25}, .glyph_margin = 5, .tab = 6, .action = MainAction::cmdContent},
      {.id = MainControl::btnOrderForm, .name = "btnOrderForm", .kind = ControlKind::Button,
       .bounds = {384, 152, 177, 25}, .glyph_margin = 5, .tab = 11, .action = MainAction::cmdOrderForm},
      {.id = MainControl::TntBitBtn6, .name = "TntBitBtn6", .kind = ControlKind::Button,
       .bounds = {384, 232, 177, 25}, .glyph_margin = 5, .tab = 14, .action = MainAction::cmdAllProclamations},
      {.id = MainControl::TntBitBtn5, .name = "TntBitBtn5", .kind = ControlKind::Button,
       .bounds = {384, 256, 177, 25}, .glyph_margin = 5, .tab = 12, .action = MainAction::cmdThemesOverview},
      {.id = MainControl::btnThemeBooklets, .name = "btnThemeBooklets", .kind = ControlKind::Button,
       .bounds = {384, 280, 177, 25}, .glyph_margin = 5, .tab = 13, .action = MainAction::cmdThemeBookletsMenu},
      {.id = MainControl::Label5, .name = "Label5", .kind = ControlKind::Label, .bounds = {13, 324, 126, 13},
       .text = u"Ricerca nei libretti tematici:", .visible = false},
      {.id = MainControl::SucheThemen, .name = "SucheThemen", .kind = ControlKind::Edit,
       .bounds = {156, 323, 111, 21}, .text = u"Parole di ricerca", .tab = 1, .action = MainAction::cmdSearchThemes,
       .visible = false, .enabled = false, .named_by = MainControl::Label5},
      {.id = MainControl::TntBitBtn1, .name = "TntBitBtn1", .kind = ControlKind::Button,
       .bounds = {267, 322, 70, 22}, .tab = 7, .action = MainAction::cmdSearchThemes, .visible = false,
       .enabled = false},
      {.id = MainControl::Label6, .name = "Label6", .kind = ControlKind::Label, .bounds = {13, 352, 114, 13},
       .text = u"Ricerca dell’intero testo:"},
      {.id = MainControl::SucheVolltext, .name = "SucheVolltext", .kind = ControlKind::Edit,
       .bounds = {156, 347, 111, 21}, .text = u"Parole di ricerca", .tab = 2,
       .action = MainAction::cmdSearchFulltext, .named_by = MainControl::Label6},
      {.id = MainControl::TntBitBtn2, .name = "TntBitBtn2", .kind = ControlKind::Button,
       .bounds = {267, 346, 70, 22}, .tab = 8, .action = MainAction::cmdSearchFulltext},
      {.id = MainControl::Label3, .name = "Label3", .kind = ControlKind::Label, .bounds = {14, 376, 27, 13},
       .text = u"Aprire"},
      {.id = MainControl::SucheKundgabe, .name = "SucheKundgabe", .kind = ControlKind::Edit,
       .bounds = {156, 371, 43, 21}, .text = u"0182", .tab = 3, .action = MainAction::cmdSearchRevelation,
       .named_by = MainControl::Label3},
      {.id = MainControl::TntBitBtn3, .name = "TntBitBtn3", .kind = ControlKind::Button,
       .bounds = {196, 369, 70, 22}, .tab = 9, .action = MainAction::cmdSearchRevelation},
      {.id = MainControl::TntBitBtn4, .name = "TntBitBtn4", .kind = ControlKind::Button,
       .bounds = {267, 369, 70, 22}, .tab = 10, .action = MainAction::cmdPrintRevelation},
      {.id = MainControl::btnClose, .name = "btnClose", .kind = ControlKind::Button, .bounds = {424, 376, 97, 25},
       .text = u"Close", .glyph = 8, .tab = 0, .click = &TfrmMain::cmdCloseExecute},
      {.id = MainControl::OvcURL1, .name = "OvcURL1", .kind = ControlKind::Link, .bounds = {31, 401, 83, 13},
       .text = u"Su questa ricerca", .click = &TfrmMain::OvcURL1Click},
  };
  // Panel1's controls in tab order.
  static constexpr auto kTabOrder = TabOrderOf<TabStopCount(kControls)>(kControls);

  // MainActionList: every action is enabled.
  using ActionRow = ::ActionRow<MainAction, TfrmMain>;
  static constexpr ActionRow kActions[] = {
      {MainAction::cmdInstallAcrobat, "cmdInstallAcrobat", &TfrmMain::cmdInstallAcrobatExecute,
       u"Installare Adobe Reader", 0},
      {MainAction::cmdInstallSoftware, "cmdInstallSoftware", &TfrmMain::InstallCDClick, u"Install CD on hard disk", 0},
      {MainAction::cmdContent, "cmdContent", &TfrmMain::cmdContentExecute, u"Panoramica CD", 2},
      {MainAction::cmdIntroduction, "cmdIntroduction", &TfrmMain::cmdIntroductionExecute, u"Introduzione", 2},
      {MainAction::cmdOrderForm, "cmdOrderForm", &TfrmMain::cmdOrderFormExecute,
       u"Stampare il modulo per l’ordinazione", 2},
      {MainAction::cmdThemeBookletsMenu, "cmdThemeBookletsMenu", &TfrmMain::cmdThemeBookletsMenuExecute,
       u"Libretti tematici", 2},
      {MainAction::cmdAllProclamations, "cmdAllProclamations", &TfrmMain::cmdAllProclamationsExecute,
       u"Tutte le Comunicazioni", 2},
      {MainAction::cmdThemesOverview, "cmdThemesOverview", &TfrmMain::cmdThemesOverviewExecute,
       u"Panoramica sui temi", 4},
      {MainAction::cmdClose, "cmdClose", &TfrmMain::cmdCloseExecute, u"Chiudere la finestra", -1},
      {MainAction::cmdSearchThemes, "cmdSearchThemes", &TfrmMain::cmdSearchThemesExecute, u"Ricerca", 7},
      {MainAction::cmdSearchFulltext, "cmdSearchFulltext", &TfrmMain::cmdSearchFulltextExecute, u"Ricerca", 7},
      {MainAction::cmdSearchRevelation, "cmdSearchRevelation", &TfrmMain::cmdSearchRevelationExecute, u"Ricerca", 7},
      {MainAction::cmdPrintRevelation, "cmdPrintRevelation", &TfrmMain::cmdPrintRevelationExecute, u"Stampare", 6},
  };

 private:
  ControlLook& MutableLook(MainControl control);
  void LookChanged(MainControl control);

  MainWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kMainControlCount> looks_;
  std::array<ActionLook, kMainActionCount> actions_;
  bool timer1_enabled_ = true;
};

static_assert(IsTableOf<MainControl>(TfrmMain::kControls),
              "TfrmMain::kControls: a row for every MainControl, in its order");
static_assert(IsTableOf<MainAction>(TfrmMain::kActions),
              "TfrmMain::kActions: a row for every MainAction, in its order");
static_assert(NamesAreUnique(TfrmMain::kControls) && NamesAreUnique(TfrmMain::kActions), "one name, one control");
static_assert(TabOrderIsComplete(TfrmMain::kControls), "TfrmMain::kControls: tab positions 0 to n - 1, each once");
static_assert(ClicksAreBound(TfrmMain::kControls), "TfrmMain::kControls: every button runs something");

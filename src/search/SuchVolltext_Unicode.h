// The full-text search command (cmdSearchFulltextExecute) and its result window
// TfrmSuchVolltext as behaviour, without a toolkit: one line per hit; a hit's page is opened
// (double-click or "Annunci") or the proclamation printed ("Stampare").
//
// The window's views (SuchVolltext_Unicode_qt.h, SuchVolltext_Unicode_win32.h) make the controls
// and actions from the tables kControls and kActions, attach themselves, call FormCreate and
// forward the clicks to the commands.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/autorun_resource.h"
#include "base/window_layout.h"
#include "base/window_table.h"
#include "search/result_window.h"

enum class FulltextControl {
  txtTitle, txtNotify, BegriffBox, btnDisplay, btnPrint, btnClose,
  kCount  // not a control: the number of them
};
inline constexpr std::size_t kFulltextControlCount = kCountOf<FulltextControl>;

enum class FulltextAction {
  cmdOpenRevelation, cmdPrintRevelation, cmdClose,
  kCount  // not an action: the number of them
};

// What the full-text result window asks of its view.
class FulltextWindowView : public ResultWindowView {
 public:
  // The window's caption has changed: show it again.
  virtual void ShowWindowLook() = 0;
  // The look of a control (its text, BegriffBox's lines) has changed: show it again.
  virtual void ShowLook(FulltextControl control) = 0;
  // The row of BegriffBox's selected line; none when no line is selected.
  virtual std::optional<std::size_t> SelectedLine() const = 0;
};

class TfrmSuchVolltext {
 public:
  // The design's description; print is the start window's PrintProclamation.
  explicit TfrmSuchVolltext(PrintProclamationFn print);
  TfrmSuchVolltext(const TfrmSuchVolltext&) = delete;
  TfrmSuchVolltext& operator=(const TfrmSuchVolltext&) = delete;

  // The view the commands reach (borrowed; nullptr: none). A view attaches itself for its lifetime.
  void SetView(FulltextWindowView* view) { view_ = view; }

  // A fixed dialog border and a close box only, centred on the screen.
  static constexpr int kClientWidth = 339;
  static constexpr int kClientHeight = 453;

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(FulltextControl control) const { return looks_[IndexOf(control)]; }

  // The query as the user typed it.
  std::u16string SearchText;

  // The window's caption, txtTitle and the three buttons' captions from the program texts.
  void FormCreate();
  // Keeps the query as typed and shows it in the explanation.
  void SetSearchText(const std::u16string& text);
  // Fills BegriffBox from the result set (ascending numbers): the number and its title, or
  // sNotYetTranslated; empty when there is no title index.
  void ShowHits(const std::vector<std::u16string>& hits);

  // Open (also a double-click on BegriffBox) and print of the selected line; with no line
  // selected they do nothing.
  void cmdOpenRevelationExecute();
  void cmdPrintRevelationExecute();
  void cmdCloseExecute();
  // Runs an action's command.
  void Execute(FulltextAction action) { (this->*kActions[IndexOf(action)].command)(); }

  // The window's controls; the buttons show glyphs of the start window's image list. FormCreate
  // puts in the texts.
  using ControlRow = ::ControlRow<FulltextControl, TfrmSuchVolltext, FulltextAction>;
  static constexpr ControlRow kControls[] = {
      {.id = FulltextControl::txtTitle, .name = "txtTitle", .kind = ControlKind::Label, .bounds = {16, 8, 0, 0},
       .text = sFulltextSearchTitle, .font = PixelFont("Arial", 21)},
      {.id = FulltextControl::txtNotify, .name = "txtNotify", .kind = ControlKind::Label, .bounds = {8, 40, 321, 81},
       .wrap = true},
      {.id = FulltextControl::BegriffBox, .name = "BegriffBox", .kind = ControlKind::List,
       .bounds = {8, 128, 321, 281}, .font = PixelFont("Times New Roman", 11), .tab = 0,
       .action = FulltextAction::cmdOpenRevelation, .line_height = 14, .accessible_name = sSearchResult},
      {.id = FulltextControl::btnDisplay, .name = "btnDisplay", .kind = ControlKind::Button,
       .bounds = {8, 416, 97, 25}, .text = sAnnouncements, .glyph = 10, .tab = 1,
       .action = FulltextAction::cmdOpenRevelation},
      {.id = FulltextControl::btnPrint, .name = "btnPrint", .kind = ControlKind::Button, .bounds = {120, 416, 97, 25},
       .text = sPrint, .glyph = 6, .tab = 2, .action = FulltextAction::cmdPrintRevelation},
      {.id = FulltextControl::btnClose, .name = "btnClose", .kind = ControlKind::Button, .bounds = {232, 416, 99, 25},
       .text = sWindow, .glyph = 8, .tab = 3, .action = FulltextAction::cmdClose},
  };
  static constexpr auto kTabOrder = TabOrderOf<TabStopCount(kControls)>(kControls);

  using ActionRow = ::ActionRow<FulltextAction, TfrmSuchVolltext>;
  static constexpr ActionRow kActions[] = {
      {FulltextAction::cmdOpenRevelation, "cmdOpenRevelation", &TfrmSuchVolltext::cmdOpenRevelationExecute},
      {FulltextAction::cmdPrintRevelation, "cmdPrintRevelation", &TfrmSuchVolltext::cmdPrintRevelationExecute},
      {FulltextAction::cmdClose, "cmdClose", &TfrmSuchVolltext::cmdCloseExecute},
  };

 private:
  ControlLook& MutableLook(FulltextControl control) { return looks_[IndexOf(control)]; }
  void LookChanged(FulltextControl control);
  // The selected line of BegriffBox; none without a view or a selection.
  std::optional<std::u16string> SelectedLine() const;

  const PrintProclamationFn print_;
  FulltextWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kFulltextControlCount> looks_;
};

static_assert(IsTableOf<FulltextControl>(TfrmSuchVolltext::kControls),
              "TfrmSuchVolltext::kControls: a row for every FulltextControl, in its order");
static_assert(IsTableOf<FulltextAction>(TfrmSuchVolltext::kActions),
              "TfrmSuchVolltext::kActions: a row for every FulltextAction, in its order");
static_assert(NamesAreUnique(TfrmSuchVolltext::kControls), "one name, one control");
static_assert(TabOrderIsComplete(TfrmSuchVolltext::kControls), "TfrmSuchVolltext::kControls: tab positions 0 to n - 1");
static_assert(ClicksAreBound(TfrmSuchVolltext::kControls), "TfrmSuchVolltext::kControls: every button runs something");

// Shows a result window modally with the start window as its owner and returns when it has been
// closed (the start window's view makes its view of the window).
using ShowFulltextWindowFn = std::function<void(TfrmSuchVolltext& window)>;

// The start window's cmdSearchFulltextExecute: searches the field's text (RunFulltextSearch);
// without usable term or without hit it shows the outcome's notice, after a data error nothing;
// otherwise it makes the result window with the query as typed and the hits, has show_modal show
// it, and destroys it when it has been closed.
void SearchFulltext(const std::u16string& field_text, const PrintProclamationFn& print,
                    const SearchNoticeFn& notice, const ShowFulltextWindowFn& show_modal);

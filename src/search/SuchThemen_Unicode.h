// The topic search command (cmdSearchThemesExecute) and its result window TfrmSuchThemen as
// behaviour, without a toolkit: the hit topics' titles; selecting one shows its description and
// its proclamations, which are opened (double-click or "Annunci") or printed ("Stampare").
//
// The window's views (SuchThemen_Unicode_qt.h, SuchThemen_Unicode_win32.h) make the controls and
// actions from the tables kControls and kActions, attach themselves, call FormCreate and forward
// selections and clicks.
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

class singleThema;

enum class TopicControl {
  txtTitle, txtNotify, txtDef1, Subtitle, txtDef2, BegriffBox, X, btnClose, btnDisplay, btnPrint,
  kCount  // not a control: the number of them
};
inline constexpr std::size_t kTopicControlCount = kCountOf<TopicControl>;

enum class TopicAction {
  cmdClose, cmdOpen, cmdPrint, cmdSync,
  kCount  // not an action: the number of them
};

// What the topic result window asks of its view.
class TopicWindowView : public ResultWindowView {
 public:
  // The window's caption has changed: show it again.
  virtual void ShowWindowLook() = 0;
  // The look of a control (its text, a list's lines) has changed: show it again.
  virtual void ShowLook(TopicControl control) = 0;
  // The row of the selected line of a list (BegriffBox or X); none when no line is selected.
  virtual std::optional<std::size_t> SelectedLine(TopicControl list) const = 0;
};

class TfrmSuchThemen {
 public:
  // The design's description; print is the start window's PrintProclamation.
  explicit TfrmSuchThemen(PrintProclamationFn print);
  TfrmSuchThemen(const TfrmSuchThemen&) = delete;
  TfrmSuchThemen& operator=(const TfrmSuchThemen&) = delete;

  // The view the commands reach (borrowed; nullptr: none). A view attaches itself for its lifetime.
  void SetView(TopicWindowView* view) { view_ = view; }

  // A sizeable border with a close box only, centred on the desktop: 696 x 410 outside, the
  // frame included, so its client area is that less the frame.
  static constexpr int kOuterWidth = 696;
  static constexpr int kOuterHeight = 410;
  static constexpr int kClientWidth = ClientWidthOfOuter(kOuterWidth);     // 688
  static constexpr int kClientHeight = ClientHeightOfOuter(kOuterHeight);  // 383

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(TopicControl control) const { return looks_[IndexOf(control)]; }

  // The hit topics in the order of BegriffBox; the records belong to the topic table.
  std::vector<const singleThema*> HitTopics;
  // The query as the user typed it.
  std::u16string SearchText;

  // The window's caption, txtTitle, txtDef1, txtDef2 and the three buttons' captions from the
  // program texts.
  void FormCreate();
  // Fills HitTopics and BegriffBox from the result set (topic Keys in order).
  void ShowHits(const std::vector<std::string>& keys);
  // Keeps the query as typed and shows it in the explanation.
  void SetSearchText(const std::u16string& text);

  // A hit selected in BegriffBox: its description into Subtitle, its proclamations into X.
  void cmdSyncExecute();
  // Open (also a double-click on X) and print of the selected line of X; with no line selected
  // they do nothing.
  void cmdOpenExecute();
  void cmdPrintExecute();
  void cmdCloseExecute();
  // Runs an action's command.
  void Execute(TopicAction action) { (this->*kActions[IndexOf(action)].command)(); }

  // The window's controls; the buttons show glyphs of the start window's image list. FormCreate
  // puts in the texts.
  using ControlRow = ::ControlRow<TopicControl, TfrmSuchThemen, TopicAction>;
  static constexpr ControlRow kControls[] = {
      {.id = TopicControl::txtTitle, .name = "txtTitle", .kind = ControlKind::Label, .bounds = {16, 4, 0, 0},
       .text = sTopicSearchTitle, .font = PixelFont("Arial", 21)},
      {.id = TopicControl::txtNotify, .name = "txtNotify", .kind = ControlKind::Label, .bounds = {16, 32, 329, 97},
       .wrap = true},
      {.id = TopicControl::txtDef1, .name = "txtDef1", .kind = ControlKind::Label, .bounds = {352, 8, 0, 0},
       .text = sBookletDescription},
      {.id = TopicControl::Subtitle, .name = "Subtitle", .kind = ControlKind::Memo, .bounds = {352, 32, 321, 105},
       .tab = 0, .accessible_name = sBookletDescription},
      {.id = TopicControl::txtDef2, .name = "txtDef2", .kind = ControlKind::Label, .bounds = {352, 144, 0, 0},
       .text = sMatchingProclamations},
      {.id = TopicControl::BegriffBox, .name = "BegriffBox", .kind = ControlKind::List, .bounds = {8, 144, 329, 185},
       .font = PixelFont("Arial", 11), .tab = 1, .action = TopicAction::cmdSync, .on_select = true, .line_height = 14,
       .accessible_name = sTopicSearchTitle},
      {.id = TopicControl::X, .name = "X", .kind = ControlKind::List, .bounds = {352, 160, 321, 169}, .tab = 2,
       .action = TopicAction::cmdOpen, .line_height = 14, .accessible_name = sMatchingProclamations},
      {.id = TopicControl::btnClose, .name = "btnClose", .kind = ControlKind::Button, .bounds = {120, 340, 121, 25},
       .text = sWindow, .glyph = 8, .tab = 3, .action = TopicAction::cmdClose},
      {.id = TopicControl::btnDisplay, .name = "btnDisplay", .kind = ControlKind::Button,
       .bounds = {360, 340, 153, 25}, .text = sAnnouncements, .glyph = 10, .tab = 4, .action = TopicAction::cmdOpen},
      {.id = TopicControl::btnPrint, .name = "btnPrint", .kind = ControlKind::Button, .bounds = {520, 340, 153, 25},
       .text = sPrint, .glyph = 6, .tab = 5, .action = TopicAction::cmdPrint},
  };
  static constexpr auto kTabOrder = TabOrderOf<TabStopCount(kControls)>(kControls);

  // cmdSync has no control of its own: selecting a hit in BegriffBox runs it.
  using ActionRow = ::ActionRow<TopicAction, TfrmSuchThemen>;
  static constexpr ActionRow kActions[] = {
      {TopicAction::cmdClose, "cmdClose", &TfrmSuchThemen::cmdCloseExecute},
      {TopicAction::cmdOpen, "cmdOpen", &TfrmSuchThemen::cmdOpenExecute},
      {TopicAction::cmdPrint, "cmdPrint", &TfrmSuchThemen::cmdPrintExecute},
      {TopicAction::cmdSync, "cmdSync", &TfrmSuchThemen::cmdSyncExecute},
  };

 private:
  ControlLook& MutableLook(TopicControl control) { return looks_[IndexOf(control)]; }
  void LookChanged(TopicControl control);
  // The selected line of X; none without a view or a selection.
  std::optional<std::u16string> SelectedLine() const;

  const PrintProclamationFn print_;
  TopicWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kTopicControlCount> looks_;
};

static_assert(IsTableOf<TopicControl>(TfrmSuchThemen::kControls),
              "TfrmSuchThemen::kControls: a row for every TopicControl, in its order");
static_assert(IsTableOf<TopicAction>(TfrmSuchThemen::kActions),
              "TfrmSuchThemen::kActions: a row for every TopicAction, in its order");
static_assert(NamesAreUnique(TfrmSuchThemen::kControls), "one name, one control");
static_assert(TabOrderIsComplete(TfrmSuchThemen::kControls), "TfrmSuchThemen::kControls: tab positions 0 to n - 1");
static_assert(ClicksAreBound(TfrmSuchThemen::kControls), "TfrmSuchThemen::kControls: every button runs something");

// Shows a result window modally with the start window as its owner and returns when it has been
// closed (the start window's view makes its view of the window).
using ShowTopicWindowFn = std::function<void(TfrmSuchThemen& window)>;

// The start window's cmdSearchThemesExecute: searches the topic titles for the field's text
// (SearchTopicTable); without usable term or without hit it shows the outcome's notice, after a
// data error nothing; otherwise it makes the result window with the hits and the query as typed,
// has show_modal show it, and destroys it when it has been closed. Throws the topic table's Error
// (naming the file and the reason) when the table's file cannot be read; the window layer's
// error box reports it.
void SearchThemes(const std::u16string& field_text, const PrintProclamationFn& print, const SearchNoticeFn& notice,
                  const ShowTopicWindowFn& show_modal);

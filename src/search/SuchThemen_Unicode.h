// The topic search command (cmdSearchThemesExecute) and its result window TfrmSuchThemen as
// behaviour, without a toolkit: the hit topics' titles; selecting one shows its description and
// its proclamations, which are opened (double-click or "Annunci") or printed ("Stampare").
//
// The window layer's view (SuchThemen_Unicode_qt.h) places the controls from the window's
// description, attaches itself, calls FormCreate and forwards selections and clicks.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/window_layout.h"
#include "search/result_window.h"

class singleThema;

enum class TopicControl { txtTitle, txtNotify, txtDef1, Subtitle, txtDef2, BegriffBox, X, btnClose, btnDisplay, btnPrint };
inline constexpr std::size_t kTopicControlCount = 10;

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
  const ControlLook& Look(TopicControl control) const { return looks_[static_cast<std::size_t>(control)]; }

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

 private:
  ControlLook& MutableLook(TopicControl control) { return looks_[static_cast<std::size_t>(control)]; }
  void LookChanged(TopicControl control);
  // The selected line of X; none without a view or a selection.
  std::optional<std::u16string> SelectedLine() const;

  const PrintProclamationFn print_;
  TopicWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kTopicControlCount> looks_;
};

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

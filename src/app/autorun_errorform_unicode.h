// The program's own message dialog TfrmErrorDialogUnicode as behaviour, without a toolkit: a
// short Unicode text, a caption and one button, and ShowNotice's steps around the modal show.
// The dialog's views (autorun_errorform_unicode_qt.h, autorun_errorform_unicode_win32.h) make the
// two controls from its table, show the dialog modally and forward the button's click.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "base/window_layout.h"
#include "base/window_table.h"

enum class NoticeControl {
  lblText, btnClose,
  kCount  // not a control: the number of them
};
inline constexpr std::size_t kNoticeControlCount = kCountOf<NoticeControl>;

// What the dialog asks of its view.
class NoticeDialogView {
 public:
  virtual ~NoticeDialogView() = default;
  // Ends the modal show with a modal result (1: OK).
  virtual void CloseModal(int result) = 0;
};

class TfrmErrorDialogUnicode {
 public:
  TfrmErrorDialogUnicode();
  TfrmErrorDialogUnicode(const TfrmErrorDialogUnicode&) = delete;
  TfrmErrorDialogUnicode& operator=(const TfrmErrorDialogUnicode&) = delete;

  // The view the button reaches (borrowed; nullptr: none). A view attaches itself for its lifetime.
  void SetView(NoticeDialogView* view) { view_ = view; }

  // An ordinary resizable window with title bar and system buttons that stays on top and is
  // centred on the desktop. Its client size is the design's outer 369 x 169 less the frame.
  static constexpr int kOuterWidth = 369;
  static constexpr int kOuterHeight = 169;
  static constexpr int kClientWidth = ClientWidthOfOuter(kOuterWidth);     // 361
  static constexpr int kClientHeight = ClientHeightOfOuter(kOuterHeight);  // 142
  static constexpr int kModalResultOk = 1;

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(NoticeControl control) const { return looks_[IndexOf(control)]; }

  // ShowNotice steps 2 to 4: the label's text; the caption through the ANSI code page
  // (characters outside it are lost in the title only); the button's caption.
  void SetNotice(std::u16string_view text, std::u16string_view caption, std::u16string_view button);

  // Closes the dialog with the modal result 1 (OK).
  void btnCloseClick();
  // A click on a button: its handler (its row's).
  void Click(NoticeControl control);

  // The dialog's controls, of fixed size and without a layout: a long text is cut off at the
  // label's lower edge. SetNotice puts in the texts.
  using ControlRow = ::ControlRow<NoticeControl, TfrmErrorDialogUnicode>;
  static constexpr ControlRow kControls[] = {
      {.id = NoticeControl::lblText, .name = "lblText", .kind = ControlKind::Label, .bounds = {8, 8, 345, 81},
       .wrap = true},
      {.id = NoticeControl::btnClose, .name = "btnClose", .kind = ControlKind::Button, .bounds = {144, 96, 81, 25},
       .tab = 0, .click = &TfrmErrorDialogUnicode::btnCloseClick},
  };
  static constexpr auto kTabOrder = TabOrderOf<TabStopCount(kControls)>(kControls);

 private:
  NoticeDialogView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kNoticeControlCount> looks_;
};

static_assert(IsTableOf<NoticeControl>(TfrmErrorDialogUnicode::kControls),
              "TfrmErrorDialogUnicode::kControls: a row for every NoticeControl, in its order");
static_assert(NamesAreUnique(TfrmErrorDialogUnicode::kControls), "one name, one control");
static_assert(TabOrderIsComplete(TfrmErrorDialogUnicode::kControls),
              "TfrmErrorDialogUnicode::kControls: tab positions 0 to n - 1");
static_assert(ClicksAreBound(TfrmErrorDialogUnicode::kControls),
              "TfrmErrorDialogUnicode::kControls: every button runs something");

// Shows a dialog modally; returns when it has been closed (by its button or its close box).
using ShowNoticeDialogFn = std::function<void(TfrmErrorDialogUnicode& dialog)>;

// ShowNotice: a new dialog with no owner window, its text, caption and button set, shown modally
// by show_modal, and destroyed.
void ShowNoticeWith(std::u16string_view text, std::u16string_view caption, std::u16string_view button,
                    const ShowNoticeDialogFn& show_modal);

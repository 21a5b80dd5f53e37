// The program's own message dialog TfrmErrorDialogUnicode as behaviour, without a toolkit: a
// short Unicode text, a caption and one button, and ShowNotice's steps around the modal show.
// The window layer's view (autorun_errorform_unicode_qt.h) places the two controls, shows the
// dialog modally and forwards the button's click.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "base/window_layout.h"

enum class NoticeControl { lblText, btnClose };
inline constexpr std::size_t kNoticeControlCount = 2;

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
  const ControlLook& Look(NoticeControl control) const { return looks_[static_cast<std::size_t>(control)]; }

  // ShowNotice steps 2 to 4: the label's text; the caption through the ANSI code page
  // (characters outside it are lost in the title only); the button's caption.
  void SetNotice(std::u16string_view text, std::u16string_view caption, std::u16string_view button);

  // Closes the dialog with the modal result 1 (OK).
  void btnCloseClick();

 private:
  NoticeDialogView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kNoticeControlCount> looks_;
};

// Shows a dialog modally; returns when it has been closed (by its button or its close box).
using ShowNoticeDialogFn = std::function<void(TfrmErrorDialogUnicode& dialog)>;

// ShowNotice: a new dialog with no owner window, its text, caption and button set, shown modally
// by show_modal, and destroyed.
void ShowNoticeWith(std::u16string_view text, std::u16string_view caption, std::u16string_view button,
                    const ShowNoticeDialogFn& show_modal);

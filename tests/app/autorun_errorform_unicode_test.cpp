// The message dialog's behaviour (TfrmErrorDialogUnicode) and ShowNotice's steps around the
// modal show, without a toolkit.
#include "app/autorun_errorform_unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the dialog directly, with a callback in place of the modal show. A click goes to
// btnCloseClick and comes out as a result in the fake view's CloseModal. The fake attaches itself
// to the form when made and detaches in its destructor, so it must be declared after the dialog.
class FakeNoticeView : public NoticeDialogView {
 public:
  explicit FakeNoticeView(TfrmErrorDialogUnicode& form) : form_(form) { form_.SetView(this); }
  ~FakeNoticeView() override { form_.SetView(nullptr); }
  FakeNoticeView(const FakeNoticeView&) = delete;
  FakeNoticeView& operator=(const FakeNoticeView&) = delete;

  void CloseModal(int result) override { results.push_back(result); }
  std::vector<int> results;

 private:
  TfrmErrorDialogUnicode& form_;
};

TEST(NoticeDialogBehaviour, ShowNoticeSetsTextCaptionAndButtonAndShowsTheDialogOnce) {
  struct Seen {
    std::u16string caption, text, button;
  };
  std::vector<Seen> seen;
  ShowNoticeWith(u"Ω “numero” ‚E’", u"Titolo Ω è", u"Chiudere Ω", [&](TfrmErrorDialogUnicode& dialog) {
    // The strings are copied during the call, so the checks below do not need a dialog that is
    // still alive.
    seen.push_back({dialog.Window().caption, dialog.Look(NoticeControl::lblText).text,
                    dialog.Look(NoticeControl::btnClose).text});
  });
  ASSERT_EQ(seen.size(), 1u);
  // Characters outside the code page are lost in the title only.
  EXPECT_EQ(seen[0].caption, u"Titolo ? è");
  EXPECT_EQ(seen[0].text, u"Ω “numero” ‚E’");
  EXPECT_EQ(seen[0].button, u"Chiudere Ω");
}

TEST(NoticeDialogBehaviour, TheButtonClosesTheDialogWithOk) {
  TfrmErrorDialogUnicode dialog;
  FakeNoticeView view(dialog);
  dialog.btnCloseClick();
  // Exactly one result: a click that closed twice would fail here too.
  EXPECT_EQ(view.results, std::vector<int>{1});
}

TEST(NoticeDialogBehaviour, LayoutIsTheDesigns) {
  const TfrmErrorDialogUnicode dialog;
  EXPECT_EQ(dialog.Window().width, 361);
  EXPECT_EQ(dialog.Window().height, 142);
  EXPECT_EQ(dialog.Window().font, PointFont("Tahoma", 8));
  // The last two numbers are width and height: 8 + 345 leaves a margin of 8 in the width of 361.
  EXPECT_EQ(dialog.Look(NoticeControl::lblText).bounds, (Rect{8, 8, 345, 81}));
  EXPECT_EQ(dialog.Look(NoticeControl::btnClose).bounds, (Rect{144, 96, 81, 25}));
}

}  // namespace

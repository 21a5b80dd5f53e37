/*
 * Shows the form as a fixed-size modal Qt dialog whose widgets and actions come from the form's
 * tables. The constructor builds them, draws the looks, attaches the view and lets FormCreate put
 * in the texts, which come back through ShowLook. From then on the form calls the view for
 * redraws, the selected row, error boxes and closing, until the destructor detaches it.
 */
#include "search/SuchVolltext_Unicode_qt.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include "search/result_window_qt.h"
#include "ui/widget_text_qt.h"
#include "ui/window_layout_qt.h"

FulltextWindowQt::FulltextWindowQt(QWidget* owner, TfrmSuchVolltext& form)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      form_(form) {
  using C = FulltextControl;
  setObjectName("frmSuchVolltext");
  setFixedSize(form_.Window().width, form_.Window().height);
  setFont(ToQFont(form_.Window().font));
  SetWindowColour(this, form_.Window().colour);

  // Fills controls_ and actions_, which hold null pointers until then, so the named members below
  // can only be set afterwards.
  MakeResultControls(this, form_, controls_, actions_);

  txtTitle = Named<QLabel>(C::txtTitle);
  txtNotify = Named<QLabel>(C::txtNotify);
  BegriffBox = Named<QListWidget>(C::BegriffBox);
  btnDisplay = Named<QPushButton>(C::btnDisplay);
  btnPrint = Named<QPushButton>(C::btnPrint);
  btnClose = Named<QPushButton>(C::btnClose);
  cmdOpenRevelation = actions_[IndexOf(FulltextAction::cmdOpenRevelation)];
  cmdPrintRevelation = actions_[IndexOf(FulltextAction::cmdPrintRevelation)];
  cmdClose = actions_[IndexOf(FulltextAction::cmdClose)];

  // The query and the hits were stored in the form before this view was attached, so no call
  // announced them; drawing each look once brings them in.
  for (std::size_t i = 0; i < kFulltextControlCount; ++i) ShowLook(static_cast<C>(i));
  ShowWindowLook();
  // Attached before FormCreate, because the form announces its changes only to an attached view.
  form_.SetView(this);
  form_.FormCreate();
  // Without a screen the position is left to Qt. On a 1920 x 1080 screen at the origin the centres
  // are (959, 539) and (169, 226), so the window moves to (790, 313).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

FulltextWindowQt::~FulltextWindowQt() { form_.SetView(nullptr); }

void FulltextWindowQt::ShowWindowLook() { setWindowTitle(ToQString(form_.Window().caption)); }

void FulltextWindowQt::ShowLook(FulltextControl control) { ShowResultLook(form_, controls_, actions_, control); }

template <typename Widget>
Widget* FulltextWindowQt::Named(FulltextControl control) const {
  // The cast is not checked at run time: Widget must be the class made for the control's kind in
  // kControls.
  return static_cast<Widget*>(controls_[IndexOf(control)]);
}

std::optional<std::size_t> FulltextWindowQt::SelectedLine() const { return CurrentSelectedRow(BegriffBox); }

void FulltextWindowQt::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  ShowOwnedErrorBox(this, caption, text);
}

void FulltextWindowQt::Close() { close(); }

void ShowFulltextWindow(QWidget* owner, TfrmSuchVolltext& form) {
  // Freed on every way out, an error that leaves the modal loop too. The pointer follows the
  // window, which its owner may have destroyed meanwhile.
  QPointer<FulltextWindowQt> window = new FulltextWindowQt(owner, form);
  const auto free_window = qScopeGuard([&window] { delete window; });
  window->exec();
}

void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                    const SearchNoticeFn& notice) {
  // The first argument selects the toolkit-free overload, so this does not call itself; the lambda
  // adds the owner that the form knows nothing of.
  SearchFulltext(field_text, print, notice, [owner](TfrmSuchVolltext& form) { ShowFulltextWindow(owner, form); });
}

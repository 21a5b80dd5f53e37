#include "search/SuchVolltext_Unicode_qt.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include "base/widget_text_qt.h"
#include "base/window_layout_qt.h"
#include "search/result_window_qt.h"

FulltextWindowQt::FulltextWindowQt(QWidget* owner, TfrmSuchVolltext& form)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      form_(form) {
  using C = FulltextControl;
  setObjectName("frmSuchVolltext");
  setFixedSize(form_.Window().width, form_.Window().height);
  setFont(ToQFont(form_.Window().font));
  SetWindowColour(this, form_.Window().colour);

  for (const TfrmSuchVolltext::ActionRow& row : TfrmSuchVolltext::kActions)
    actions_[IndexOf(row.id)] = MakeAction(this, row.name, [this, id = row.id] { form_.Execute(id); });
  for (const TfrmSuchVolltext::ControlRow& row : TfrmSuchVolltext::kControls)
    controls_[IndexOf(row.id)] = MakeResultControl(this, row.kind, form_.Look(row.id), row.wrap,
                                                   row.action ? actions_[IndexOf(*row.action)] : nullptr, row.on_select);
  SetTabOrder(controls_, TfrmSuchVolltext::kTabOrder);

  txtTitle = Named<QLabel>(C::txtTitle);
  txtNotify = Named<QLabel>(C::txtNotify);
  BegriffBox = Named<QListWidget>(C::BegriffBox);
  btnDisplay = Named<QPushButton>(C::btnDisplay);
  btnPrint = Named<QPushButton>(C::btnPrint);
  btnClose = Named<QPushButton>(C::btnClose);
  cmdOpenRevelation = actions_[IndexOf(FulltextAction::cmdOpenRevelation)];
  cmdPrintRevelation = actions_[IndexOf(FulltextAction::cmdPrintRevelation)];
  cmdClose = actions_[IndexOf(FulltextAction::cmdClose)];

  for (std::size_t i = 0; i < kFulltextControlCount; ++i) ShowLook(static_cast<C>(i));
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

FulltextWindowQt::~FulltextWindowQt() { form_.SetView(nullptr); }

void FulltextWindowQt::ShowWindowLook() { setWindowTitle(ToQString(form_.Window().caption)); }

void FulltextWindowQt::ShowLook(FulltextControl control) {
  const TfrmSuchVolltext::ControlRow& row = TfrmSuchVolltext::kControls[IndexOf(control)];
  ShowResultControl(controls_[IndexOf(control)], row.kind, form_.Look(control),
                    row.action ? actions_[IndexOf(*row.action)] : nullptr);
}

template <typename Widget>
Widget* FulltextWindowQt::Named(FulltextControl control) const {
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
  SearchFulltext(field_text, print, notice, [owner](TfrmSuchVolltext& form) { ShowFulltextWindow(owner, form); });
}

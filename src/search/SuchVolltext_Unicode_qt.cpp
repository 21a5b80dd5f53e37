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

  txtTitle = new QLabel(this);
  PlaceControl(txtTitle, form_.Look(C::txtTitle));

  txtNotify = new QLabel(this);
  PlaceControl(txtNotify, form_.Look(C::txtNotify));
  txtNotify->setWordWrap(true);
  txtNotify->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtNotify->setTextFormat(Qt::PlainText);

  BegriffBox = new QListWidget(this);
  PlaceList(BegriffBox, form_.Look(C::BegriffBox));

  cmdOpenRevelation = MakeAction(this, "cmdOpenRevelation", [this] { form_.cmdOpenRevelationExecute(); });
  cmdPrintRevelation = MakeAction(this, "cmdPrintRevelation", [this] { form_.cmdPrintRevelationExecute(); });
  cmdClose = MakeAction(this, "cmdClose", [this] { form_.cmdCloseExecute(); });

  btnDisplay = MakeActionButton(this, cmdOpenRevelation, form_.Look(C::btnDisplay));
  btnPrint = MakeActionButton(this, cmdPrintRevelation, form_.Look(C::btnPrint));
  btnClose = MakeActionButton(this, cmdClose, form_.Look(C::btnClose));

  connect(BegriffBox, &QListWidget::itemDoubleClicked, this, [this] { form_.cmdOpenRevelationExecute(); });

  for (C control : {C::txtTitle, C::txtNotify, C::BegriffBox, C::btnDisplay, C::btnPrint, C::btnClose})
    ShowLook(control);
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

FulltextWindowQt::~FulltextWindowQt() { form_.SetView(nullptr); }

void FulltextWindowQt::ShowWindowLook() { setWindowTitle(ToQString(form_.Window().caption)); }

void FulltextWindowQt::ShowLook(FulltextControl control) {
  const ControlLook& look = form_.Look(control);
  switch (control) {
    case FulltextControl::txtTitle:
      txtTitle->setText(ToQString(look.text));
      txtTitle->adjustSize();
      break;
    case FulltextControl::txtNotify:
      ShowFittedText(txtNotify, ToQString(look.text));
      break;
    case FulltextControl::BegriffBox:
      ShowLines(BegriffBox, look);
      break;
    case FulltextControl::btnDisplay:
      cmdOpenRevelation->setText(ToQString(look.text));
      ShowFittedCaption(btnDisplay, cmdOpenRevelation->text());
      break;
    case FulltextControl::btnPrint:
      cmdPrintRevelation->setText(ToQString(look.text));
      ShowFittedCaption(btnPrint, cmdPrintRevelation->text());
      break;
    case FulltextControl::btnClose:
      cmdClose->setText(ToQString(look.text));
      ShowFittedCaption(btnClose, cmdClose->text());
      break;
  }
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

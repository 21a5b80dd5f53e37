#include "search/SuchThemen_Unicode_qt.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include "search/result_window_qt.h"
#include "ui/widget_text_qt.h"
#include "ui/window_layout_qt.h"

TopicWindowQt::TopicWindowQt(QWidget* owner, TfrmSuchThemen& form)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), form_(form) {
  using C = TopicControl;
  setObjectName("frmSuchThemen");
  resize(form_.Window().width, form_.Window().height);
  setSizeGripEnabled(false);
  setFont(ToQFont(form_.Window().font));
  SetWindowColour(this, form_.Window().colour);

  const auto label = [this](C control) {
    auto* widget = new QLabel(this);
    PlaceControl(widget, form_.Look(control));
    return widget;
  };
  txtTitle = label(C::txtTitle);
  txtNotify = label(C::txtNotify);
  txtNotify->setFixedSize(txtNotify->size());
  txtNotify->setWordWrap(true);
  txtNotify->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtNotify->setTextFormat(Qt::PlainText);
  txtDef1 = label(C::txtDef1);
  txtDef2 = label(C::txtDef2);

  Subtitle = new QPlainTextEdit(this);
  PlaceControl(Subtitle, form_.Look(C::Subtitle));
  Subtitle->setReadOnly(true);

  BegriffBox = new QListWidget(this);
  PlaceList(BegriffBox, form_.Look(C::BegriffBox));
  X = new QListWidget(this);
  PlaceList(X, form_.Look(C::X));

  cmdClose = MakeAction(this, "cmdClose", [this] { form_.cmdCloseExecute(); });
  cmdOpen = MakeAction(this, "cmdOpen", [this] { form_.cmdOpenExecute(); });
  cmdPrint = MakeAction(this, "cmdPrint", [this] { form_.cmdPrintExecute(); });
  cmdSync = MakeAction(this, "cmdSync", [this] { form_.cmdSyncExecute(); });

  btnClose = MakeActionButton(this, cmdClose, form_.Look(C::btnClose));
  btnDisplay = MakeActionButton(this, cmdOpen, form_.Look(C::btnDisplay));
  btnPrint = MakeActionButton(this, cmdPrint, form_.Look(C::btnPrint));

  // Selecting a hit with the mouse or the keyboard. The list's focus alone moves its current row
  // without selecting anything, which must not show a topic.
  connect(BegriffBox, &QListWidget::itemSelectionChanged, cmdSync, &QAction::trigger);
  connect(X, &QListWidget::itemDoubleClicked, this, [this] { form_.cmdOpenExecute(); });

  for (std::size_t i = 0; i < kTopicControlCount; ++i) ShowLook(static_cast<C>(i));
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TopicWindowQt::~TopicWindowQt() { form_.SetView(nullptr); }

void TopicWindowQt::ShowWindowLook() { setWindowTitle(ToQString(form_.Window().caption)); }

void TopicWindowQt::ShowLook(TopicControl control) {
  const ControlLook& look = form_.Look(control);
  const auto sized_label = [&](QLabel* label) {
    label->setText(ToQString(look.text));
    label->adjustSize();
  };
  switch (control) {
    case TopicControl::txtTitle:
      sized_label(txtTitle);
      break;
    case TopicControl::txtNotify:
      ShowFittedText(txtNotify, ToQString(look.text));
      break;
    case TopicControl::txtDef1:
      sized_label(txtDef1);
      break;
    case TopicControl::Subtitle:
      Subtitle->setPlainText(ToQString(look.text));
      break;
    case TopicControl::txtDef2:
      sized_label(txtDef2);
      break;
    case TopicControl::BegriffBox:
      ShowLines(BegriffBox, look);
      break;
    case TopicControl::X:
      ShowLines(X, look);
      break;
    case TopicControl::btnClose:
      cmdClose->setText(ToQString(look.text));
      ShowFittedCaption(btnClose, cmdClose->text());
      break;
    case TopicControl::btnDisplay:
      cmdOpen->setText(ToQString(look.text));
      ShowFittedCaption(btnDisplay, cmdOpen->text());
      break;
    case TopicControl::btnPrint:
      cmdPrint->setText(ToQString(look.text));
      ShowFittedCaption(btnPrint, cmdPrint->text());
      break;
  }
}

std::optional<std::size_t> TopicWindowQt::SelectedLine(TopicControl list) const {
  if (list == TopicControl::X) return CurrentSelectedRow(X);
  const QList<QListWidgetItem*> selected = BegriffBox->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  const int row = BegriffBox->row(selected.front());
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void TopicWindowQt::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  ShowOwnedErrorBox(this, caption, text);
}

void TopicWindowQt::Close() { close(); }

void ShowTopicWindow(QWidget* owner, TfrmSuchThemen& form) {
  // Freed on every way out, an error that leaves the modal loop too. The pointer follows the
  // window, which its owner may have destroyed meanwhile.
  QPointer<TopicWindowQt> window = new TopicWindowQt(owner, form);
  const auto free_window = qScopeGuard([&window] { delete window; });
  window->exec();
}

void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                  const SearchNoticeFn& notice) {
  SearchThemes(field_text, print, notice, [owner](TfrmSuchThemen& form) { ShowTopicWindow(owner, form); });
}

/*
 * Shows the topic result window as a Qt dialog. The form holds the texts and lists, which the
 * dialog puts into its widgets through ShowLook and ShowWindowLook; the form's commands in turn
 * ask the dialog for the selected line, an error box or closing. ShowTopicWindow keeps the dialog
 * for one modal run.
 */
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

  MakeResultControls(this, form_, controls_, actions_);

  txtTitle = Named<QLabel>(C::txtTitle);
  txtNotify = Named<QLabel>(C::txtNotify);
  txtDef1 = Named<QLabel>(C::txtDef1);
  Subtitle = Named<QPlainTextEdit>(C::Subtitle);
  txtDef2 = Named<QLabel>(C::txtDef2);
  BegriffBox = Named<QListWidget>(C::BegriffBox);
  X = Named<QListWidget>(C::X);
  btnClose = Named<QPushButton>(C::btnClose);
  btnDisplay = Named<QPushButton>(C::btnDisplay);
  btnPrint = Named<QPushButton>(C::btnPrint);
  cmdClose = actions_[IndexOf(TopicAction::cmdClose)];
  cmdOpen = actions_[IndexOf(TopicAction::cmdOpen)];
  cmdPrint = actions_[IndexOf(TopicAction::cmdPrint)];
  cmdSync = actions_[IndexOf(TopicAction::cmdSync)];

  // The hits and the query were stored while no view was attached, so every control is shown once
  // here. SetView must come before FormCreate, whose changes reach the widgets only through the
  // view.
  for (std::size_t i = 0; i < kTopicControlCount; ++i) ShowLook(static_cast<C>(i));
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
  // Half the client size is taken from the middle of the free screen area: 688 x 383 on 1920 x
  // 1040 at 0, 0 gives 959 - 343 and 519 - 191, so the window moves to 616, 328.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TopicWindowQt::~TopicWindowQt() { form_.SetView(nullptr); }

void TopicWindowQt::ShowWindowLook() { setWindowTitle(ToQString(form_.Window().caption)); }

void TopicWindowQt::ShowLook(TopicControl control) { ShowResultLook(form_, controls_, actions_, control); }

template <typename Widget>
Widget* TopicWindowQt::Named(TopicControl control) const {
  // The cast is unchecked: Widget must be the class made for the control's kind, such as
  // QListWidget for a List.
  return static_cast<Widget*>(controls_[IndexOf(control)]);
}

std::optional<std::size_t> TopicWindowQt::SelectedLine(TopicControl list) const {
  if (list == TopicControl::X) return CurrentSelectedRow(X);
  // The selection is asked for rather than the current row, which Qt can keep while nothing is
  // selected.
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
  // Captured by reference, so the pointer is read on leaving; it is null when the owner has
  // already deleted the dialog, and deleting null does nothing.
  const auto free_window = qScopeGuard([&window] { delete window; });
  window->exec();
}

void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                  const SearchNoticeFn& notice) {
  SearchThemes(field_text, print, notice, [owner](TfrmSuchThemen& form) { ShowTopicWindow(owner, form); });
}

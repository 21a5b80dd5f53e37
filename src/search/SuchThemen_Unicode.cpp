#include "search/SuchThemen_Unicode.h"

#include <QAction>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "base/autorun_resource.h"
#include "base/codepage.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "base/widget_text_qt.h"
#include "search/autorun_data.h"
#include "search/fulltext_search.h"
#include "search/topic_search.h"

namespace {

QFont PixelFont(const char* family, int pixels) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  return font;
}

void AddLine(QListWidget* list, std::u16string_view text) { list->addItem(ToQString(text)); }

}  // namespace

TfrmSuchThemen::TfrmSuchThemen(QWidget* owner, PrintProclamationFn print)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      print_(std::move(print)) {
  setObjectName("frmSuchThemen");
  resize(696, 410);
  setSizeGripEnabled(false);
  setFont(PixelFont("Arial", 11));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  const auto label = [this](const char* name, int x, int y) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->move(x, y);
    return l;
  };
  txtTitle = label("txtTitle", 16, 4);
  txtTitle->setFont(PixelFont("Arial", 21));
  txtNotify = label("txtNotify", 16, 32);
  txtNotify->setFixedSize(329, 97);
  txtNotify->setWordWrap(true);
  txtNotify->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtNotify->setTextFormat(Qt::PlainText);
  txtDef1 = label("txtDef1", 352, 8);
  txtDef2 = label("txtDef2", 352, 144);

  Subtitle = new QPlainTextEdit(this);
  Subtitle->setObjectName("Subtitle");
  Subtitle->setGeometry(352, 32, 321, 105);
  Subtitle->setReadOnly(true);

  BegriffBox = new QListWidget(this);
  BegriffBox->setObjectName("BegriffBox");
  BegriffBox->setGeometry(8, 144, 329, 185);
  BegriffBox->setFont(PixelFont("Arial", 11));
  BegriffBox->setSortingEnabled(false);
  BegriffBox->setUniformItemSizes(true);
  SetItemHeight(BegriffBox, 14);

  X = new QListWidget(this);
  X->setObjectName("X");
  X->setGeometry(352, 160, 321, 169);
  X->setSortingEnabled(false);
  X->setUniformItemSizes(true);
  SetItemHeight(X, 14);

  cmdClose = new QAction(this);
  cmdClose->setObjectName("cmdClose");
  cmdOpen = new QAction(this);
  cmdOpen->setObjectName("cmdOpen");
  cmdPrint = new QAction(this);
  cmdPrint->setObjectName("cmdPrint");
  cmdSync = new QAction(this);
  cmdSync->setObjectName("cmdSync");
  connect(cmdClose, &QAction::triggered, this, &TfrmSuchThemen::cmdCloseExecute);
  connect(cmdOpen, &QAction::triggered, this, &TfrmSuchThemen::cmdOpenExecute);
  connect(cmdPrint, &QAction::triggered, this, &TfrmSuchThemen::cmdPrintExecute);
  connect(cmdSync, &QAction::triggered, this, &TfrmSuchThemen::cmdSyncExecute);

  btnClose = MakeActionButton(this, "btnClose", cmdClose, 8, QRect(120, 340, 121, 25));
  btnDisplay = MakeActionButton(this, "btnDisplay", cmdOpen, 10, QRect(360, 340, 153, 25));
  btnPrint = MakeActionButton(this, "btnPrint", cmdPrint, 6, QRect(520, 340, 153, 25));

  // Selecting a hit with the mouse or the keyboard. The list's focus alone moves its current row
  // without selecting anything, which must not show a topic.
  connect(BegriffBox, &QListWidget::itemSelectionChanged, cmdSync, &QAction::trigger);
  connect(X, &QListWidget::itemDoubleClicked, this, &TfrmSuchThemen::cmdOpenExecute);

  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmSuchThemen::FormCreate() {
  setWindowTitle(ToQString(sSearchResult));
  txtTitle->setText(ToQString(sTopicSearchTitle));
  txtTitle->adjustSize();
  txtDef1->setText(ToQString(sBookletDescription));
  txtDef1->adjustSize();
  txtDef2->setText(ToQString(sMatchingProclamations));
  txtDef2->adjustSize();
  cmdClose->setText(ToQString(sWindow));
  cmdOpen->setText(ToQString(sAnnouncements));
  cmdPrint->setText(ToQString(sPrint));
  btnClose->setText(cmdClose->text());
  btnDisplay->setText(cmdOpen->text());
  btnPrint->setText(cmdPrint->text());
}

void TfrmSuchThemen::ShowHits(const std::vector<std::string>& keys) {
  HitTopics_.clear();
  const QSignalBlocker quiet(BegriffBox);  // filling the list selects nothing yet
  for (const singleThema* topic : TopicsOfKeys(keys)) {
    HitTopics_.push_back(topic);
    AddLine(BegriffBox, topic->Title);
  }
}

void TfrmSuchThemen::SetSearchText(const std::u16string& text) {
  SearchText_ = text;
  txtNotify->setText(ToQString(FormatText(sTopicResultIntro, text)));
}

void TfrmSuchThemen::cmdSyncExecute() {
  const QList<QListWidgetItem*> selected = BegriffBox->selectedItems();
  if (selected.isEmpty()) return;
  const int row = BegriffBox->row(selected.front());
  if (row < 0 || static_cast<size_t>(row) >= HitTopics_.size()) return;
  const singleThema& topic = *HitTopics_[static_cast<size_t>(row)];
  Subtitle->setPlainText(ToQString(topic.Description));
  X->clear();
  const auto lines = TopicProclamationLines(topic);
  if (!lines) return;
  for (const std::u16string& line : *lines) AddLine(X, line);
}

bool TfrmSuchThemen::HasSelectedNumber() const {
  const QListWidgetItem* item = X->currentItem();
  return item && item->isSelected();
}

std::string TfrmSuchThemen::SelectedNumber() const {
  return HitLineNumber(X->currentItem()->text().toStdU16String());
}

void TfrmSuchThemen::cmdOpenExecute() {
  if (!HasSelectedNumber()) return;
  OpenHitPage(this, SelectedNumber());
}

void TfrmSuchThemen::cmdPrintExecute() {
  if (!HasSelectedNumber()) return;
  if (print_) print_(NarrowToWide(SelectedNumber()));
}

void TfrmSuchThemen::cmdCloseExecute() { close(); }

void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                  const SearchNoticeFn& notice) {
  const TopicSearchResult result = SearchTopicTable(field_text);
  if (TerminationRequested()) return;  // a data file could not be read: the program ends
  switch (result.outcome) {
    case SearchOutcome::Abandoned:
      return;
    case SearchOutcome::NoTerms:
      notice(std::u16string(sSearchTermsTooCommon));
      return;
    case SearchOutcome::NothingFound:
      notice(std::u16string(sNothingFound));
      return;
    case SearchOutcome::Hits:
      break;
  }
  QPointer<TfrmSuchThemen> window = new TfrmSuchThemen(owner, print);
  window->ShowHits(result.keys);
  window->SetSearchText(field_text);
  window->exec();
  delete window;
}

void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print) {
  SearchThemes(owner, field_text, print, [](const std::u16string& text) { ShowNotice(text); });
}

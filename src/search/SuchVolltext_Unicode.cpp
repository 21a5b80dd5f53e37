#include "search/SuchVolltext_Unicode.h"

#include <QAction>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "base/artwork_qt.h"
#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "base/widget_text_qt.h"
#include "search/fulltext_search.h"

namespace {

QFont PixelFont(const char* family, int pixels) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  return font;
}

// Lines as high as the window wants them, however high the font would make them.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int pixels, QObject* parent) : QStyledItemDelegate(parent), pixels_(pixels) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(pixels_);
    return size;
  }

 private:
  int pixels_;
};

}  // namespace

void SetItemHeight(QListWidget* list, int pixels) {
  list->setItemDelegate(new FixedHeightDelegate(pixels, list));
}

QPushButton* MakeActionButton(QWidget* window, const char* name, QAction* action, int image,
                              const QRect& geometry) {
  auto* button = new QPushButton(window);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  button->setIcon(ImageListGlyph(image));
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  return button;
}

void OpenHitPage(QWidget* window, const std::string& number) {
  const std::string page = ProclamationPagePath(NarrowToWide(number));
  if (!FileExists(page)) {
    QMessageBox box(QMessageBox::Critical, ToQString(sErrorCaption), ToDisplayText(sReadError), QMessageBox::Ok,
                    window);
    box.exec();
    return;
  }
  OpenDocument(page);
}

TfrmSuchVolltext::TfrmSuchVolltext(QWidget* owner, PrintProclamationFn print)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      print_(std::move(print)) {
  setObjectName("frmSuchVolltext");
  setFixedSize(339, 453);
  setFont(PixelFont("Times New Roman", 12));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  txtTitle = new QLabel(this);
  txtTitle->setObjectName("txtTitle");
  txtTitle->move(16, 8);
  txtTitle->setFont(PixelFont("Arial", 21));

  txtNotify = new QLabel(this);
  txtNotify->setObjectName("txtNotify");
  txtNotify->setGeometry(8, 40, 321, 81);
  txtNotify->setWordWrap(true);
  txtNotify->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtNotify->setTextFormat(Qt::PlainText);

  BegriffBox = new QListWidget(this);
  BegriffBox->setObjectName("BegriffBox");
  BegriffBox->setGeometry(8, 128, 321, 281);
  BegriffBox->setFont(PixelFont("Times New Roman", 11));
  BegriffBox->setSortingEnabled(false);
  BegriffBox->setUniformItemSizes(true);
  SetItemHeight(BegriffBox, 14);

  cmdOpenRevelation = new QAction(this);
  cmdOpenRevelation->setObjectName("cmdOpenRevelation");
  cmdPrintRevelation = new QAction(this);
  cmdPrintRevelation->setObjectName("cmdPrintRevelation");
  cmdClose = new QAction(this);
  cmdClose->setObjectName("cmdClose");
  connect(cmdOpenRevelation, &QAction::triggered, this, &TfrmSuchVolltext::cmdOpenRevelationExecute);
  connect(cmdPrintRevelation, &QAction::triggered, this, &TfrmSuchVolltext::cmdPrintRevelationExecute);
  connect(cmdClose, &QAction::triggered, this, &TfrmSuchVolltext::cmdCloseExecute);

  btnDisplay = MakeActionButton(this, "btnDisplay", cmdOpenRevelation, 10, QRect(8, 416, 97, 25));
  btnPrint = MakeActionButton(this, "btnPrint", cmdPrintRevelation, 6, QRect(120, 416, 97, 25));
  btnClose = MakeActionButton(this, "btnClose", cmdClose, 8, QRect(232, 416, 99, 25));

  connect(BegriffBox, &QListWidget::itemDoubleClicked, this, &TfrmSuchVolltext::cmdOpenRevelationExecute);

  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TfrmSuchVolltext::FormCreate() {
  setWindowTitle(ToQString(sSearchResult));
  txtTitle->setText(ToQString(sFulltextSearchTitle));
  txtTitle->adjustSize();
  cmdOpenRevelation->setText(ToQString(sAnnouncements));
  cmdPrintRevelation->setText(ToQString(sPrint));
  cmdClose->setText(ToQString(sWindow));
  btnDisplay->setText(cmdOpenRevelation->text());
  btnPrint->setText(cmdPrintRevelation->text());
  btnClose->setText(cmdClose->text());
}

void TfrmSuchVolltext::SetSearchText(const std::u16string& text) {
  SearchText_ = text;
  txtNotify->setText(ToQString(FormatText(sFulltextResultIntro, text)));
}

void TfrmSuchVolltext::ShowHits(const std::vector<std::u16string>& hits) {
  for (const std::u16string& line : FulltextHitLines(hits)) BegriffBox->addItem(ToQString(line));
}

std::string TfrmSuchVolltext::SelectedNumber() const {
  const QListWidgetItem* item = BegriffBox->currentItem();
  if (!item || !item->isSelected()) return {};
  return HitLineNumber(item->text().toStdU16String());
}

void TfrmSuchVolltext::cmdOpenRevelationExecute() {
  const QListWidgetItem* item = BegriffBox->currentItem();
  if (!item || !item->isSelected()) return;
  OpenHitPage(this, SelectedNumber());
}

void TfrmSuchVolltext::cmdPrintRevelationExecute() {
  const QListWidgetItem* item = BegriffBox->currentItem();
  if (!item || !item->isSelected()) return;
  if (print_) print_(NarrowToWide(SelectedNumber()));
}

void TfrmSuchVolltext::cmdCloseExecute() { close(); }

void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                    const SearchNoticeFn& notice) {
  const FulltextSearchResult result = SearchFulltextIndex(field_text);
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
  QPointer<TfrmSuchVolltext> window = new TfrmSuchVolltext(owner, print);
  window->SetSearchText(field_text);
  window->ShowHits(result.hits);
  if (!TerminationRequested()) window->exec();
  delete window;
}

void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print) {
  SearchFulltext(owner, field_text, print, [](const std::u16string& text) { ShowNotice(text); });
}

#include "search/result_window_qt.h"

#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "ui/artwork_qt.h"
#include "ui/widget_text_qt.h"
#include "ui/window_layout_qt.h"

namespace {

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
  const int pixels_;
};

}  // namespace

void SetItemHeight(QListWidget* list, int pixels) {
  list->setItemDelegate(new FixedHeightDelegate(pixels, list));
}

void PlaceList(QListWidget* list, const ControlLook& look) {
  PlaceControl(list, look);
  list->setSortingEnabled(false);
  list->setUniformItemSizes(true);
  if (look.line_height > 0) SetItemHeight(list, look.line_height);
}

void ShowLines(QListWidget* list, const ControlLook& look) {
  const QSignalBlocker quiet(list);  // filling the list selects nothing yet
  list->clear();
  for (const std::u16string& line : look.lines) list->addItem(ToQString(line));
}

std::optional<std::size_t> CurrentSelectedRow(const QListWidget* list) {
  const QListWidgetItem* item = list->currentItem();
  if (!item || !item->isSelected()) return std::nullopt;
  return static_cast<std::size_t>(list->row(item));
}

QAction* MakeAction(QWidget* window, const char* name, std::function<void()> command) {
  auto* action = new QAction(window);
  action->setObjectName(QString::fromLatin1(name));
  QObject::connect(action, &QAction::triggered, window, std::move(command));
  return action;
}

QPushButton* MakeActionButton(QWidget* window, QAction* action, const ControlLook& look) {
  auto* button = new QPushButton(window);
  PlaceControl(button, look);
  button->setAutoDefault(false);
  button->setIcon(ImageListGlyph(look.glyph));
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  return button;
}

void ShowOwnedErrorBox(QWidget* window, std::u16string_view caption, std::u16string_view text) {
  QMessageBox box(QMessageBox::Critical, ToQString(caption), ToDisplayText(text), QMessageBox::Ok, window);
  box.exec();
}

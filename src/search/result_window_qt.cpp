/*
 * Builds the Qt controls of a result window and fills them from their looks. MakeResultControl
 * picks the widget by the row's kind and wires its events to the row's action; ShowResultControl
 * later puts new text or lines into the same widget and casts it by kind, so both must be given
 * the same one. Clicks, double-clicks, Enter and selections end in QAction::trigger, which
 * MakeAction ties to the command.
 */
#include "search/result_window_qt.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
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

// Enter in a list runs its action (the one a double-click runs) on the selected line; without a
// selected line it does nothing.
class EnterRunsAction : public QObject {
 public:
  EnterRunsAction(QListWidget* list, QAction* action) : QObject(list), list_(list), action_(action) {
    list->installEventFilter(this);
  }
  // Returning true keeps Enter from travelling on to the list and the window, and that happens
  // even when no line is selected; false lets other events take their normal course.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_ || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (CurrentSelectedRow(list_)) action_->trigger();
    return true;
  }

 private:
  QListWidget* const list_;
  QAction* const action_;
};

}  // namespace

void SetItemHeight(QListWidget* list, int pixels) {
  // A view does not take ownership of its delegate, so the list is also made its parent and
  // deletes it.
  list->setItemDelegate(new FixedHeightDelegate(pixels, list));
}

void PlaceList(QListWidget* list, const ControlLook& look) {
  PlaceControl(list, look);
  list->setSortingEnabled(false);
  list->setUniformItemSizes(true);
  if (look.line_height > 0) SetItemHeight(list, look.line_height);
}

// Without the blocker, clearing a list that has a selected line could emit itemSelectionChanged
// and so trigger the action of a list made with on_select. Signals come back when the function
// returns.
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

QAction* MakeAction(QWidget* window, std::string_view name, std::function<void()> command) {
  auto* action = new QAction(window);
  action->setObjectName(ControlName(name));
  // The window is the context object, so the connection ends with it and command cannot run after
  // the window is gone.
  QObject::connect(action, &QAction::triggered, window, std::move(command));
  return action;
}

QPushButton* MakeActionButton(QWidget* window, QAction* action, const ControlLook& look) {
  auto* button = new QPushButton(window);
  PlaceControl(button, look);
  // In a dialog a push button is otherwise auto-default and could answer Enter pressed elsewhere
  // in the window.
  button->setAutoDefault(false);
  button->setIcon(ImageListGlyph(look.glyph));
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  return button;
}

QWidget* MakeResultControl(QWidget* window, ControlKind kind, const ControlLook& look, bool wrap, QAction* action,
                           bool on_select) {
  switch (kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(window);
      PlaceControl(label, look);
      if (wrap) {
        // Pins the size the label has after placing, so that wrapped text cannot make it grow.
        label->setFixedSize(label->size());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Otherwise a text that looks like markup would be rendered as rich text.
        label->setTextFormat(Qt::PlainText);
      }
      return label;
    }
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(window);
      PlaceControl(memo, look);
      memo->setReadOnly(true);
      return memo;
    }
    case ControlKind::List: {
      auto* list = new QListWidget(window);
      PlaceList(list, look);
      // A selection with the mouse or the keyboard. The list's focus alone moves its current row
      // without selecting anything, which is no selection.
      if (action && on_select)
        QObject::connect(list, &QListWidget::itemSelectionChanged, action, &QAction::trigger);
      else if (action) {
        QObject::connect(list, &QListWidget::itemDoubleClicked, action, &QAction::trigger);
        new EnterRunsAction(list, action);
      }
      return list;
    }
    case ControlKind::Button:
      return MakeActionButton(window, action, look);
    default:
      return nullptr;
  }
}

void ShowResultControl(QWidget* control, ControlKind kind, const ControlLook& look, QAction* action) {
  switch (kind) {
    case ControlKind::Label: {
      auto* label = static_cast<QLabel*>(control);
      // Empty bounds mean a label as large as its text, so its size must follow each new text; a
      // label with bounds keeps its size and the text is fitted to it.
      if (look.bounds.Empty()) {
        label->setText(ToQString(look.text));
        label->adjustSize();
      } else {
        ShowFittedText(label, ToQString(look.text));
      }
      break;
    }
    case ControlKind::Memo:
      static_cast<QPlainTextEdit*>(control)->setPlainText(ToQString(look.text));
      break;
    case ControlKind::List:
      ShowLines(static_cast<QListWidget*>(control), look);
      break;
    case ControlKind::Button:
      // The caption is stored in the action first and read back from it, so a button's action must
      // not be null here.
      action->setText(ToQString(look.text));
      ShowFittedCaption(static_cast<QPushButton*>(control), action->text());
      break;
    default:
      break;
  }
}

void ShowOwnedErrorBox(QWidget* window, std::u16string_view caption, std::u16string_view text) {
  QMessageBox box(QMessageBox::Critical, ToQString(caption), ToDisplayText(text), QMessageBox::Ok, window);
  box.exec();
}

/*
 * Draws a push button whose caption and glyph follow an action, and adds signals for user input to
 * a line edit and a label. The button copies its state from the action and sends its clicks back
 * to it; painting leaves the frame to the style and places glyph and caption by one shared
 * calculation. The edit and the label pass each event to their Qt base class and report it as a
 * signal, with the order of the two deciding what a handler sees.
 */
#include "app/autorun_controls_qt.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>


TGlyphButton::TGlyphButton(QWidget* parent) : QPushButton(parent) {
  setIconSize(QSize(kGlyphSize, kGlyphSize));
}

// Replaces the action that drives the button. A null action only cuts the ties: text, icon and
// enabled state stay as the last action left them.
void TGlyphButton::SetAction(QAction* action) {
  // Both directions are cut before the pointer changes; otherwise the old action would still
  // update the button and a click would trigger both actions.
  if (action_) {
    disconnect(action_, nullptr, this, nullptr);
    disconnect(this, nullptr, action_, nullptr);
  }
  action_ = action;
  if (!action_) return;
  connect(action_, &QAction::changed, this, &TGlyphButton::SyncFromAction);
  connect(this, &QAbstractButton::clicked, action_, &QAction::trigger);
  SyncFromAction();
}

// Reads action_ unchecked, so it may run only while an action is set.
void TGlyphButton::SyncFromAction() {
  setText(action_->text());
  setIcon(action_->icon());
  setEnabled(action_->isEnabled());
}

// The rectangle for the caption, from which paintEvent also derives the glyph's place. A margin of
// 0 or more fixes the glyph's left edge; a negative one centres glyph and caption together. For
// example, in a width of 100 with a glyph part of 20 and a text 40 wide, left is (100 - 20 - 40) /
// 2 + 20 = 40, and the glyph starts at 20.
QRect TGlyphButton::CaptionRect() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const bool has_glyph = !icon().isNull();
  const int glyph_part = has_glyph ? kGlyphSize + (text().isEmpty() ? 0 : kSpacing) : 0;
  int left = 0;
  if (glyph_margin_ >= 0) {
    left = glyph_margin_ + glyph_part;
  } else {
    int text_width = 0;
    if (!text().isEmpty()) {
      // Measured in the fitted font, which is the one painted; the fitted text can have several
      // lines, and the longest counts.
      const FittedCaption caption = Caption();
      const QFontMetrics metrics(caption.font);
      for (const QString& line : caption.text.split(u'\n')) text_width = std::max(text_width, metrics.horizontalAdvance(line));
    }
    left = (width() - glyph_part - text_width) / 2 + glyph_part;
  }
  return QRect(left, content.top(), std::max(0, content.left() + content.width() - left), content.height());
}

FittedCaption TGlyphButton::Caption() const {
  if (text().isEmpty()) return {font(), text(), false};
  // The room beside the glyph at its margin; a centred caption has the whole contents less the glyph.
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const int glyph_part = icon().isNull() ? 0 : kGlyphSize + kSpacing;
  const int room = glyph_margin_ >= 0 ? content.left() + content.width() - glyph_margin_ - glyph_part
                                      : content.width() - glyph_part;
  return FitCaption(font(), text(), QSize(room, content.height()));
}

void TGlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  const QIcon glyph = option.icon;
  // With text and icon cleared the style draws only the button itself; otherwise both would appear
  // twice.
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);

  const QRect caption_rect = CaptionRect();
  const int shift = isDown() ? style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this) : 0;
  if (!glyph.isNull()) {
    // Steps back from the caption by the same glyph part that CaptionRect added, so the two must
    // change together.
    const int x = caption_rect.left() - kGlyphSize - (caption.isEmpty() ? 0 : kSpacing);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = glyph.pixmap(QSize(kGlyphSize, kGlyphSize), devicePixelRatio(), mode);
    painter.drawPixmap(x + shift, (height() - kGlyphSize) / 2 + shift, kGlyphSize, kGlyphSize, pixmap);
  }
  if (!caption.isEmpty()) {
    const FittedCaption fitted = Caption();
    painter.setFont(fitted.font);
    painter.drawItemText(caption_rect.translated(shift, shift), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), fitted.text, QPalette::ButtonText);
  }
}

TUnicodeEdit::TUnicodeEdit(QWidget* parent) : QLineEdit(parent) {}

namespace {

// The focus moving into or out of the field itself, as the window's handlers mean it. The window
// being deactivated and activated again (another window, a result window closing) and a popup
// (the field's own context menu) take the keyboard focus away and give it back without the user
// leaving the field: its text and caret stay as they were.
bool FieldEnteredOrLeft(const QFocusEvent* event) {
  return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

void TUnicodeEdit::focusInEvent(QFocusEvent* event) {
  // The base class goes first, so a handler's changes to selection or caret come after Qt's own
  // focus handling.
  QLineEdit::focusInEvent(event);
  if (FieldEnteredOrLeft(event)) emit Entered(this);
}

void TUnicodeEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (FieldEnteredOrLeft(event)) emit Exited(this);
}

void TUnicodeEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // A release outside the field, after dragging out of it, is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked(this);
}

// Emits the signal before the edit handles the key, so a handler still sees the old text. Both
// Enter keys arrive as CR; keys without text, such as the arrows, emit nothing. Only the first
// UTF-16 unit is passed on.
void TUnicodeEdit::keyPressEvent(QKeyEvent* event) {
  char16_t key = 0;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    key = u'\r';
  else if (!event->text().isEmpty())
    key = event->text().at(0).unicode();
  if (key != 0) emit KeyPressed(this, key);
  QLineEdit::keyPressEvent(event);
}

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  // Gives the label its normal dark blue before the pointer first enters it.
  SetHot(false);
}

void TUrlLabel::SetHot(bool hot) {
  hot_ = hot;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, hot ? QColor(Qt::red) : QColor(0, 0, 128));
  setPalette(colours);
}

void TUrlLabel::enterEvent(QEnterEvent* event) {
  SetHot(true);
  QLabel::enterEvent(event);
}

void TUrlLabel::leaveEvent(QEvent* event) {
  SetHot(false);
  QLabel::leaveEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked();
}

#include "app/autorun_controls_qt.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

TGlyphButton::TGlyphButton(QWidget* parent) : QPushButton(parent) {
  setIconSize(QSize(kGlyphSize, kGlyphSize));
}

void TGlyphButton::SetAction(QAction* action) {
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

void TGlyphButton::SyncFromAction() {
  setText(action_->text());
  setIcon(action_->icon());
  setEnabled(action_->isEnabled());
}

void TGlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  const QIcon glyph = option.icon;
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);

  const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const bool has_glyph = !glyph.isNull();
  const int text_width = caption.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(caption);
  const int glyph_part = has_glyph ? kGlyphSize + (caption.isEmpty() ? 0 : kSpacing) : 0;
  int x = glyph_margin_ >= 0 ? glyph_margin_ : (width() - glyph_part - text_width) / 2;
  int shift = 0;
  if (isDown()) shift = style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this);

  if (has_glyph) {
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = glyph.pixmap(QSize(kGlyphSize, kGlyphSize), devicePixelRatio(), mode);
    painter.drawPixmap(x + shift, (height() - kGlyphSize) / 2 + shift, kGlyphSize, kGlyphSize, pixmap);
    x += glyph_part;
  }
  if (!caption.isEmpty()) {
    const QRect text_rect(x + shift, content.top() + shift, width() - x, content.height());
    painter.drawItemText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), caption, QPalette::ButtonText);
  }
}

TUnicodeEdit::TUnicodeEdit(QWidget* parent) : QLineEdit(parent) {}

void TUnicodeEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  emit Entered(this);
}

void TUnicodeEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  emit Exited(this);
}

void TUnicodeEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked(this);
}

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

// Qt controls of the start window's view (autorun_main_qt.h; other Qt views may use them): a
// button with a 16 x 16 glyph that can present an action, an edit field that reports entering,
// leaving, clicks and typed characters, and a hyperlink label. What they show and what their
// events do is the behaviour's (autorun_main.h).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/window_layout_qt.h"

class QAction;

// A push button with a glyph. With a glyph margin of -1 glyph and caption are centred together;
// otherwise the glyph sits that many pixels from the left edge and the caption follows it.
// Bound to an action, the button takes the action's caption, glyph and enabled state, and a
// click triggers the action (which runs only while the action is enabled). A caption wider than
// the room beside the glyph is drawn in a smaller size of the button's face, and below the
// smallest legible size on two lines (FitCaption), the geometry staying as designed.
class TGlyphButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TGlyphButton(QWidget* parent = nullptr);

  void SetAction(QAction* action);
  QAction* Action() const { return action_; }

  void SetGlyphMargin(int margin) { glyph_margin_ = margin; update(); }
  int GlyphMargin() const { return glyph_margin_; }

  static constexpr int kGlyphSize = 16;
  static constexpr int kSpacing = 4;  // between glyph and caption

  // Where the caption is drawn (the button not pressed): from its left edge to the right edge of
  // the button's contents.
  QRect CaptionRect() const;
  // The caption as drawn (FitCaption: on one line, or broken into two) and its face.
  FittedCaption Caption() const;
  QFont CaptionFont() const { return Caption().font; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void SyncFromAction();

  QAction* action_ = nullptr;
  int glyph_margin_ = -1;
};

// A single-line edit field of Unicode text that reports focus, clicks and typed characters to
// the window's handlers. Entered and Exited are the focus moving into and out of the field; the
// window's own deactivation and activation and a popup's opening and closing are not.
class TUnicodeEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TUnicodeEdit(QWidget* parent = nullptr);

 signals:
  void Entered(TUnicodeEdit* field);
  void Exited(TUnicodeEdit* field);
  // After the field has handled a mouse click (caret placed).
  void Clicked(TUnicodeEdit* field);
  // Before the field handles a typed character; carriage return (13) for either Enter key.
  void KeyPressed(TUnicodeEdit* field, char16_t key);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// A hyperlink label: navy and underlined, red while the pointer is over it, hand cursor,
// transparent. It holds no link target; a click is reported to the window.
class TUrlLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TUrlLabel(QWidget* parent = nullptr);

  bool Hot() const { return hot_; }

 signals:
  void Clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHot(bool hot);

  bool hot_ = false;
};

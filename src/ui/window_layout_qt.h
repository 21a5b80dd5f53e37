// The Qt side of the window description (window_layout.h), shared by the Qt views of every
// window: faces, rectangles and colours as Qt has them, and a widget placed and shown as its
// control's look says.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/window_layout.h"

class QLabel;
class QPushButton;

QFont ToQFont(const FontSpec& font);
QRect ToQRect(const Rect& rect);
QString ControlName(std::string_view name);

// The window's background: the colour, or the palette's button colour for none.
void SetWindowColour(QWidget* window, const std::optional<Rgb>& colour);

// A new control: named after its look (and for screen readers by its accessible name), placed
// (a size of 0 x 0 places only its top-left corner), given the look's face when the look names
// one, and hidden or disabled when the look says so.
void PlaceControl(QWidget* widget, const ControlLook& look);

// The look of a placed control has changed: its place, visibility and enabled state again.
void ShowControlState(QWidget* widget, const ControlLook& look);

// The window's controls (indexed by their enum) take the focus in the given order.
template <typename Control, std::size_t Controls, std::size_t Stops>
void SetTabOrder(const std::array<QWidget*, Controls>& controls, const std::array<Control, Stops>& order) {
  for (std::size_t i = 1; i < Stops; ++i)
    QWidget::setTabOrder(controls[static_cast<std::size_t>(order[i - 1])],
                         controls[static_cast<std::size_t>(order[i])]);
}

// Fitting a text into a control of fixed size (kSmallestFittedPixels): a bitmap face gives way to
// its first scalable substitute.

// True when text fits width on one line, or, with word_wrap, a box of that size wrapped at
// word boundaries (no word wider than the box).
bool TextFits(const QFont& font, const QString& text, QSize box, bool word_wrap);

// The largest size of designed, down to kSmallestFittedPixels, at which text fits the box.
QFont FittedFont(const QFont& designed, const QString& text, QSize box, bool word_wrap);

// Shows text in a label of fixed size, in the font fitted to the label's contents (wrapped
// where the label wraps). The label's font at the first call is taken as its designed one.
void ShowFittedText(QLabel* label, const QString& text);

// A caption fitted to a button's room: on one line in the largest size down to
// kSmallestFittedPixels; where even that is too wide, on two lines (broken at the space that keeps
// the longer line shortest) in the largest size at which both fit.
struct FittedCaption {
  QFont font;
  QString text;  // the caption, with a line break where it is broken
  bool broken = false;
};
FittedCaption FitCaption(const QFont& designed, const QString& caption, QSize room);

// The width a push button leaves its caption: its contents less the icon and the icon's
// spacing, for Qt's layout of icon and caption centred together.
int ButtonCaptionWidth(const QPushButton* button);

// Shows a caption on a push button, fitted (FitCaption) to ButtonCaptionWidth and the button's
// height. The button's font at the first call is taken as its designed one.
void ShowFittedCaption(QPushButton* button, const QString& text);

/*
 * Turns toolkit-neutral fonts, rectangles, colours and control looks into their Qt forms, applies
 * them to widgets, and shrinks texts that are too large for their place. A widget is set up once
 * by PlaceControl and brought up to date by ShowControlState. The fitting functions work downwards
 * from a designed font. For labels and buttons that font is kept as a property of the widget, so
 * each new text starts from the full size; the widget must therefore have its designed font before
 * its first fitted text.
 */
#include "ui/window_layout_qt.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>

#include "ui/widget_text_qt.h"

QFont ToQFont(const FontSpec& font) {
  const QString family = QString::fromLatin1(font.family.data(), static_cast<qsizetype>(font.family.size()));
  QFont face(family);
  if (font.unit == FontSpec::Unit::Points)
    face.setPointSize(font.size);
  else
    face.setPixelSize(font.size);
  if (font.bold) face.setBold(true);
  if (font.underline) face.setUnderline(true);
  return face;
}

QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

QString ControlName(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

void SetWindowColour(QWidget* window, const std::optional<Rgb>& colour) {
  QPalette colours = window->palette();
  colours.setColor(QPalette::Window, colour ? QColor(colour->red, colour->green, colour->blue)
                                            : colours.color(QPalette::Button));
  window->setPalette(colours);
  // A child widget does not paint its palette's background unless this is set.
  window->setAutoFillBackground(true);
}

namespace {

void Place(QWidget* widget, const Rect& bounds) {
  if (bounds.width == 0 && bounds.height == 0)
    widget->move(bounds.left, bounds.top);
  else
    widget->setGeometry(ToQRect(bounds));
}

}  // namespace

void PlaceControl(QWidget* widget, const ControlLook& look) {
  widget->setObjectName(ControlName(look.name));
  if (!look.accessible_name.empty()) widget->setAccessibleName(ToQString(look.accessible_name));
  Place(widget, look.bounds);
  if (!look.font.family.empty()) widget->setFont(ToQFont(look.font));
  // A new widget is enabled and not explicitly hidden, so only departures from that are applied;
  // showing it is left to its parent.
  if (!look.enabled) widget->setEnabled(false);
  if (!look.visible) widget->hide();
}

void ShowControlState(QWidget* widget, const ControlLook& look) {
  Place(widget, look.bounds);
  if (widget->isEnabled() != look.enabled) widget->setEnabled(look.enabled);
  // isHidden reports the widget's own state, whereas isVisible is also false while a parent is
  // hidden. The two values being equal means that state and look disagree.
  if (widget->isHidden() == look.visible) widget->setVisible(look.visible);
}

namespace {

// Where a widget keeps the font it was designed with, for fitting later texts from it again.
constexpr const char* kDesignedFont = "verbaluceDesignedFont";

QFont DesignedFontOf(QWidget* widget) {
  // The first call records the current font. Later calls must not read widget->font(), which may
  // already be a shrunk one.
  const QVariant kept = widget->property(kDesignedFont);
  if (kept.isValid()) return kept.value<QFont>();
  widget->setProperty(kDesignedFont, widget->font());
  return widget->font();
}

// The font at a pixel size: the designed family where its face has that size, else the first
// substitute of the family that is installed and scales.
QFont AtPixelSize(const QFont& designed, int pixels) {
  QFont font = designed;
  font.setPixelSize(pixels);
  // QFontInfo describes the face really found, so a bitmap face without this size reports a
  // different one and a scalable substitute is sought.
  if (QFontInfo(font).pixelSize() == pixels) return font;
  for (const QString& substitute : QFont::substitutes(designed.family())) {
    if (!QFontDatabase::hasFamily(substitute) || !QFontDatabase::isSmoothlyScalable(substitute)) continue;
    QFont stand_in = font;
    stand_in.setFamilies({substitute});
    return stand_in;
  }
  // With no usable substitute the request goes back as it is, and Qt picks the nearest face.
  return font;
}

}  // namespace

bool TextFits(const QFont& font, const QString& text, QSize box, bool word_wrap) {
  const QFontMetrics metrics(font);
  // On one line only the width decides; the height of the box is not looked at.
  if (!word_wrap) return metrics.horizontalAdvance(text) <= box.width();
  // The practically unlimited height lets the text wrap into as many lines as it needs. A word
  // wider than the box makes the result wider than the box, which fails the test below.
  const QRect needed = metrics.boundingRect(QRect(0, 0, box.width(), INT_MAX),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  return needed.width() <= box.width() && needed.height() <= box.height();
}

QFont FittedFont(const QFont& designed, const QString& text, QSize box, bool word_wrap) {
  if (TextFits(designed, text, box, word_wrap)) return designed;
  const int start = QFontInfo(designed).pixelSize();
  QFont font = designed;
  // The designed size has already failed, so a 13-pixel font goes on with 12. If no size fits, the
  // last one tried is returned; if the designed size is already at the minimum or below, the loop
  // is skipped and the designed font stays.
  for (int pixels = start - 1; pixels >= kSmallestFittedPixels; --pixels) {
    font = AtPixelSize(designed, pixels);
    if (TextFits(font, text, box, word_wrap)) break;
  }
  return font;
}

void ShowFittedText(QLabel* label, const QString& text) {
  const QFont designed = DesignedFontOf(label);
  label->setFont(FittedFont(designed, text, label->contentsRect().size(), label->wordWrap()));
  label->setText(text);
}

FittedCaption FitCaption(const QFont& designed, const QString& caption, QSize room) {
  const QFont one_line = FittedFont(designed, caption, room, false);
  if (TextFits(one_line, caption, room, false)) return {one_line, caption, false};
  const QFontMetrics metrics(one_line);
  QString broken;
  int widest = INT_MAX;
  // Each space is tried as the break, measured in the smallest font. Counting letters, "Save all
  // files" breaks as 4 and 9 or as 8 and 5; the second has the shorter longest line and wins. On a
  // tie the earlier space stays.
  for (qsizetype space = caption.indexOf(u' '); space >= 0; space = caption.indexOf(u' ', space + 1)) {
    const QString first = caption.left(space), second = caption.mid(space + 1);
    const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
    if (width < widest) {
      widest = width;
      broken = first + u'\n' + second;
    }
  }
  if (broken.isEmpty()) return {one_line, caption, false};  // a single word: cut after all
  // Fitting starts from the designed font again, since two shorter lines may fit at a larger size.
  // Word wrap is on so that the height of both lines is checked too.
  return {FittedFont(designed, broken, room, true), broken, true};
}

int ButtonCaptionWidth(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = button->rect();
  const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  int width = contents.width();
  // The spacing between icon and caption that Qt's push button lays out.
  if (!button->icon().isNull()) width -= button->iconSize().width() + 4;
  return width;
}

void ShowFittedCaption(QPushButton* button, const QString& text) {
  const QFont designed = DesignedFontOf(button);
  const FittedCaption fitted = FitCaption(designed, text, QSize(ButtonCaptionWidth(button), button->height()));
  button->setFont(fitted.font);
  button->setText(fitted.text);
  // A screen reader reads the caption as one line.
  button->setAccessibleName(fitted.broken ? text : QString());
}

/*
 * Turns the toolkit-free looks into Qt values and applies them to widgets. PlaceControl sets up a
 * new widget and ShowControlState brings it up to date later; both position it through Place, but
 * only the first sets name and face.
 */
#include "base/window_layout_qt.h"

#include <QPalette>
#include <QWidget>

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
  // Without this a child widget would not paint the Window colour set above.
  window->setAutoFillBackground(true);
}

namespace {

void Place(QWidget* widget, const Rect& bounds) {
  // Only 0 x 0 keeps the widget's current size; 0 x 20 would still set the geometry.
  if (bounds.width == 0 && bounds.height == 0)
    widget->move(bounds.left, bounds.top);
  else
    widget->setGeometry(ToQRect(bounds));
}

}  // namespace

void PlaceControl(QWidget* widget, const ControlLook& look) {
  widget->setObjectName(ControlName(look.name));
  Place(widget, look.bounds);
  if (!look.font.family.empty()) widget->setFont(ToQFont(look.font));
  if (!look.enabled) widget->setEnabled(false);
  if (!look.visible) widget->hide();
}

void ShowControlState(QWidget* widget, const ControlLook& look) {
  Place(widget, look.bounds);
  if (widget->isEnabled() != look.enabled) widget->setEnabled(look.enabled);
  // Equal values mean a mismatch, such as hidden and wanted visible. isHidden gives the widget's
  // own state, while isVisible would also be false under an unshown parent.
  if (widget->isHidden() == look.visible) widget->setVisible(look.visible);
}

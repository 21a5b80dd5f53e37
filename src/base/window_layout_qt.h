// The Qt side of the window description (window_layout.h), shared by the Qt views of every
// window: faces, rectangles and colours as Qt has them, and a widget placed and shown as its
// control's look says.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>
#include <string_view>

#include "base/window_layout.h"

class QWidget;

QFont ToQFont(const FontSpec& font);
QRect ToQRect(const Rect& rect);
QString ControlName(std::string_view name);

// The window's background: the colour, or the palette's button colour for none.
void SetWindowColour(QWidget* window, const std::optional<Rgb>& colour);

// A new control: named after its look, placed (a size of 0 x 0 places only its top-left corner),
// given the look's face when the look names one, and hidden or disabled when the look says so.
void PlaceControl(QWidget* widget, const ControlLook& look);

// The look of a placed control has changed: its place, visibility and enabled state again.
void ShowControlState(QWidget* widget, const ControlLook& look);

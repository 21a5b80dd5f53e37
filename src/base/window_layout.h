// The ground floor of the windows: the toolkit-free description of what a window shows. Each
// window's behaviour unit keeps the description of its window and changes it; the window's
// views (the Qt one, *_qt.cpp, and a Win32 one, *_win32.cpp) place their controls from it and
// show it again when the behaviour says that a part of it has changed.
//
// Positions and sizes are the window description's pixels (96 DPI); faces are named with their
// size; texts are the program's wide strings, with the text table's line breaks ("\n\r") as they
// are: each view writes them as its toolkit wants them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Left, top, width and height in pixels. For a control: relative to its parent (the window's
// client area, or the panel it lies on); a width and height of 0 make the control as large as
// its text. For a screen area: screen coordinates.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  int Bottom() const { return top + height; }  // the first row below the area
  bool operator==(const Rect&) const = default;
};

// A face as the window description names it, in points or in pixels of character height.
struct FontSpec {
  enum class Unit { Points, Pixels };

  std::string_view family{};  // empty: the face of the window the control lies in
  int size = 0;
  Unit unit = Unit::Pixels;
  bool bold = false;
  bool underline = false;

  bool operator==(const FontSpec&) const = default;
};

inline constexpr FontSpec PixelFont(std::string_view family, int pixels) {
  return {family, pixels, FontSpec::Unit::Pixels};
}
inline constexpr FontSpec PointFont(std::string_view family, int points) {
  return {family, points, FontSpec::Unit::Points};
}

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The frame of an ordinary window with a title bar as the window descriptions count it: 4-pixel
// borders and a 19-pixel title bar. Where a description gives a window's outer size, its client
// area is that much smaller; the views size the client area, the frame being the system's.
inline constexpr int kFrameBorder = 4;
inline constexpr int kTitleBarHeight = 19;
inline constexpr int ClientWidthOfOuter(int outer_width) { return outer_width - 2 * kFrameBorder; }
inline constexpr int ClientHeightOfOuter(int outer_height) {
  return outer_height - 2 * kFrameBorder - kTitleBarHeight;
}

// Fitting a text into a control of fixed size. A window keeps its controls' places and sizes as
// designed; where a face is wider than the one the window was laid out for (a stand-in face, a
// caption longer than the design's), the text is shown in the largest pixel size, up to the
// designed one, at which all of it fits. Faces that have no such size (a bitmap face) give way
// to a scalable face for the smaller sizes. This size (at 96 DPI, scaled with the DPI) is the
// smallest that is still read with ease: a text is never shrunk below it. A button's caption that
// does not fit on one line in it is broken into lines within the button; other texts run past
// their place or are cut.
inline constexpr int kSmallestFittedPixels = 9;

// What a window shows as a whole.
struct WindowLook {
  std::u16string caption{};
  int width = 0;  // of the client area
  int height = 0;
  FontSpec font{};
  std::optional<Rgb> colour{};  // none: the system's colour for button faces
};

// What one control shows. A field that a kind of control does not have keeps its default.
struct ControlLook {
  std::string_view name{};  // the window description's name; the views give their control this name
  Rect bounds{};
  std::u16string text{};  // caption, label text, or the initial text of an edit field or memo
  FontSpec font{};      // family empty: the window's face
  bool visible = true;
  bool enabled = true;
  int glyph = -1;         // a button's image in the start window's image list; -1: none
  int glyph_margin = -1;  // pixels from a button's left edge to its glyph; -1: glyph and caption centred
  std::vector<std::u16string> lines{};  // the lines of a list box, in order
  int line_height = 0;                // a list box's fixed line height; 0: as its face makes it
  int position = 0;                   // a progress meter's position, 0 to 100
  // What a screen reader calls the control where its text does not say it: an edit field is
  // named by its label, a picture, list or memo by what it shows. Empty: the control's text.
  std::u16string accessible_name{};
};

// The start program's pictures, painted at build time by tools/make-artwork and compiled in as
// resources (artwork_resource_ids.h): the cover of the start window, the program icon and the
// image list of the actions; and the picture classes of every Win32 view.
#pragma once

#include <windows.h>

#include "base/window_layout.h"
#include "ui/window_layout_win32.h"

// ---- Bitmaps of the program's resources.

// An opaque picture drawn at its design size (scaled), its top-left corner at the control's;
// what lies outside the control is cut off.
class Picture {
 public:
  Picture() = default;
  // The bitmap resource of the module; an empty picture when it is missing.
  static Picture FromResource(int id);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void Draw(HDC dc, int x, int y) const;

 private:
  GdiObject<HBITMAP> bitmap_;
  int width_ = 0;
  int height_ = 0;
};

// Square glyphs of one size side by side in one 32-bit bitmap with an alpha channel: an image
// list. A disabled glyph is drawn grey and faint.
class GlyphStrip {
 public:
  GlyphStrip() = default;
  static GlyphStrip FromResource(int id, int glyph_size);

  int Count() const { return count_; }
  int GlyphSize() const { return size_; }
  // At the design size, scaled; an index outside the strip draws nothing.
  void Draw(HDC dc, int index, int x, int y, bool enabled) const;

 private:
  GdiObject<HBITMAP> normal_;
  GdiObject<HBITMAP> disabled_;
  int size_ = 0;
  int count_ = 0;
};

// A child control that shows a picture (borrowed; it must outlive the control).
HWND MakePictureControl(HWND parent, const ControlLook& look, const Picture* picture);

// ---- The start program's pictures.

inline constexpr int kImageListCount = 12;
inline constexpr int kImageListGlyphSize = 16;
inline constexpr int kCoverWidth = 353;
inline constexpr int kCoverHeight = 417;

// The cover picture, kCoverWidth x kCoverHeight.
const Picture& CoverPicture();

// The program icon at the system's size of large (or small) icons; shared, never destroyed.
HICON ProgramIcon(bool small = false);

// The image list of the actions: glyph index 0 to kImageListCount - 1, 16 x 16 each.
const GlyphStrip& ImageList();

// The start program's pictures, painted at build time by tools/make-artwork and compiled in as
// resources (artwork_resource_ids.h): the cover of the start window, the program icon and the
// image list of the actions.
#pragma once

#include <windows.h>

#include "base/window_layout_win32.h"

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

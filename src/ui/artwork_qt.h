// The start program's pictures, painted at build time by tools/make-artwork and embedded as a
// resource: the cover of the start window, the program icon and the image list of the actions.
#pragma once

#include <QIcon>
#include <QPixmap>

inline constexpr int kImageListCount = 12;
inline constexpr int kCoverWidth = 353;
inline constexpr int kCoverHeight = 417;

// The cover picture (a JPEG of kCoverWidth x kCoverHeight), painted at twice the resolution
// where the screens are scaled.
QPixmap CoverPicture();

QIcon ProgramIcon();

// Glyph index (0 to kImageListCount - 1) of the image list, 16 x 16 (with a 32 x 32 rendition
// that Qt takes for scaled screens); a null icon for any other index.
QIcon ImageListGlyph(int index);

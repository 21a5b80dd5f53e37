// The start program's pictures, painted at build time by tools/make-artwork and embedded as a
// resource: the cover of the start window, the program icon and the image list of the actions.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <thread>

inline constexpr int kImageListCount = 12;
inline constexpr int kCoverWidth = 353;
inline constexpr int kCoverHeight = 417;

// Decodes the pictures on a thread of their own and returns it; their first use takes them from
// there, waiting for them when it comes earlier. Called once the application object exists, on
// its thread: the start window needs them before it is shown, and decoding them (with the image
// reader's first look-up of its plugins) takes a good part of the start. Without it, the first
// use decodes them.
std::jthread PrepareArtworkInBackground();

// The cover picture (a JPEG of kCoverWidth x kCoverHeight), painted at twice the resolution
// where the screens are scaled.
QPixmap CoverPicture();

QIcon ProgramIcon();

// Glyph index (0 to kImageListCount - 1) of the image list, 16 x 16 (with a 32 x 32 rendition
// that Qt takes for scaled screens); a null icon for any other index.
QIcon ImageListGlyph(int index);

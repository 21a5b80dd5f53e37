// The pictures of the wrong-CD window (TfrmError), painted at build time by tools/make-artwork and
// compiled in as resources: the portrait and the three button pictures. The start window's
// pictures are ui/artwork_win32.h.
#pragma once

#include "ui/artwork_win32.h"
#include "verify/autorun_error.h"

// 248 × 369 pixels, 32 colours.
const Picture& PortraitPicture();

// The three button pictures, 16 × 16 each, indexed by PictureIndex (autorun_error.h).
const GlyphStrip& ButtonPictures();

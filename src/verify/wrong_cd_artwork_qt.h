// The pictures of the wrong-CD window (TfrmError), drawn at run time: a portrait in a sepia
// drawing style and the three button pictures. The start window's pictures are ui/artwork_qt.h.
#pragma once

#include <QImage>
#include <QPixmap>

#include "verify/autorun_error.h"

// 248 × 369 pixels, 32 colours.
QImage PortraitPicture();

// A button picture (ButtonPicture, autorun_error.h): 16 × 16 pixels, painted at the screens' scale
// (device pixels 32 × 32 on a screen scaled by 2).
QPixmap ButtonPixmap(ButtonPicture picture);

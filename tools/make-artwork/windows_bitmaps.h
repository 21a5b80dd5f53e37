// The picture files of the Windows edition's resources, written from Qt images: bitmaps (BMP
// with a BITMAPINFOHEADER, rows bottom-up) and an icon of several sizes. Each file is written
// whole or not at all; false when it cannot be written.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

// 24 bits a pixel, opaque.
bool WriteBitmap24(const QImage& image, const QString& path);
// 32 bits a pixel: blue, green, red and alpha (not premultiplied).
bool WriteBitmap32(const QImage& image, const QString& path);
// 8 bits a pixel with the image's colour table (an indexed image of up to 256 colours).
bool WriteBitmap8(const QImage& indexed, const QString& path);
// One icon entry of 32 bits a pixel with its transparency mask per image; images of up to
// 256 x 256 pixels.
bool WriteIcon(const QList<QImage>& sizes, const QString& path);

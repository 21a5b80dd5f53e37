/*
 * Paints the window's pictures with QPainter instead of loading them. PortraitPicture has
 * DrawPortrait paint in full colour, then ToSepiaPalette maps each pixel by brightness to an index
 * in the SepiaTone table. ButtonPixmap is separate: it paints one small symbol at the device scale
 * on a transparent ground. The shapes are painted from back to front, so the order of the drawing
 * calls decides what covers what.
 */
#include "verify/wrong_cd_artwork_qt.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kPortraitWidth = 248;
constexpr int kPortraitHeight = 369;
constexpr int kColours = 32;

// From dark umber ink to the light paper tone.
QRgb SepiaTone(int index) {
  const double t = double(index) / (kColours - 1);
  const int r = int(std::lround(58 + t * (246 - 58)));
  const int g = int(std::lround(36 + t * (234 - 36)));
  const int b = int(std::lround(22 + t * (206 - 22)));
  return qRgb(r, g, b);
}

// Short parallel strokes that darken an area as a pencil drawing would.
void Hatch(QPainter& p, const QPainterPath& area, double angle, double spacing, const QColor& ink) {
  p.save();
  p.setClipPath(area);
  p.setPen(QPen(ink, 1.0));
  const QRectF box = area.boundingRect();
  const double reach = std::hypot(box.width(), box.height());
  p.translate(box.center());
  p.rotate(angle);
  for (double offset = -reach; offset <= reach; offset += spacing) p.drawLine(QPointF(-reach, offset), QPointF(reach, offset));
  p.restore();
}

void DrawPortrait(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  // Paper with a soft vignette.
  QRadialGradient paper(QPointF(124, 160), 260);
  paper.setColorAt(0, QColor(246, 234, 206));
  paper.setColorAt(1, QColor(196, 168, 128));
  // Covers the whole image, whose pixels are uninitialised until then.
  p.fillRect(QRect(0, 0, kPortraitWidth, kPortraitHeight), paper);

  const QColor ink(70, 44, 26), mid(128, 92, 60), light(178, 140, 100);

  // Shoulders and coat.
  QPainterPath coat;
  coat.moveTo(8, 369);
  coat.cubicTo(14, 300, 60, 268, 102, 258);
  coat.lineTo(146, 258);
  coat.cubicTo(190, 268, 234, 300, 240, 369);
  coat.closeSubpath();
  p.fillPath(coat, QColor(150, 112, 76));
  Hatch(p, coat, 60, 4, mid);
  p.setPen(QPen(ink, 2));
  p.drawPath(coat);

  // Collar.
  QPainterPath collar;
  collar.moveTo(100, 258);
  collar.lineTo(124, 300);
  collar.lineTo(148, 258);
  collar.closeSubpath();
  p.fillPath(collar, QColor(232, 216, 186));
  // Still uses the coat's ink pen, since fillPath and Hatch leave the painter's pen as it was.
  p.drawPath(collar);

  // Neck.
  QPainterPath neck;
  neck.addRect(108, 214, 32, 48);
  p.fillPath(neck, QColor(214, 184, 146));
  Hatch(p, neck, -30, 5, light);

  // Head.
  QPainterPath head;
  head.addEllipse(QRectF(72, 86, 104, 138));
  QRadialGradient skin(QPointF(110, 140), 90);
  skin.setColorAt(0, QColor(236, 214, 180));
  skin.setColorAt(1, QColor(192, 156, 116));
  p.fillPath(head, skin);
  QPainterPath shade;
  shade.addEllipse(QRectF(128, 96, 56, 128));
  // Shades only where the offset ellipse overlaps the head, which puts the shadow on the right
  // side of the face.
  Hatch(p, head.intersected(shade), 35, 3.5, light);
  p.setPen(QPen(ink, 2));
  p.drawPath(head);

  // Hair in loose strokes.
  std::mt19937 strokes(7);
  std::uniform_real_distribution<double> jitter(-6, 6);
  p.setPen(QPen(ink, 1.6));
  for (int i = 0; i < 70; ++i) {
    // The strokes start across the width of the head, from x = 70 to about 177, and the factor 0.6
    // draws their upper ends together to between about 92 and 156.
    const double x = 70 + i * 1.55;
    QPainterPath hair;
    hair.moveTo(x, 132 + jitter(strokes));
    hair.cubicTo(x - 8 + jitter(strokes), 92, x + jitter(strokes), 70, 124 + (x - 124) * 0.6, 66 + jitter(strokes));
    p.drawPath(hair);
  }

  // Eyes, brows, nose and mouth.
  p.setPen(QPen(ink, 2));
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 20 over
  // 140 degrees gives an upper lid; the mouth starts at 200 and so curves below.
  p.drawArc(QRectF(90, 142, 24, 12), 20 * 16, 140 * 16);
  p.drawArc(QRectF(134, 142, 24, 12), 20 * 16, 140 * 16);
  p.setBrush(ink);
  p.drawEllipse(QPointF(102, 150), 3, 3);
  p.drawEllipse(QPointF(146, 150), 3, 3);
  // Without this reset the nose would be filled with ink, and the frame rectangle at the end would
  // cover the portrait.
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(88, 134), QPointF(114, 130));
  p.drawLine(QPointF(134, 130), QPointF(160, 134));
  QPainterPath nose;
  nose.moveTo(124, 152);
  nose.cubicTo(120, 168, 116, 178, 122, 184);
  nose.lineTo(130, 184);
  p.drawPath(nose);
  p.drawArc(QRectF(106, 190, 36, 16), 200 * 16, 140 * 16);

  // Frame line of the drawing.
  p.setPen(QPen(mid, 3));
  p.drawRect(QRectF(4, 4, kPortraitWidth - 8, kPortraitHeight - 8));
}

// The drawing reduced to the 32 sepia tones by brightness.
QImage ToSepiaPalette(const QImage& drawing) {
  QImage out(drawing.size(), QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < kColours; ++i) table.append(SepiaTone(i));
  out.setColorTable(table);
  for (int y = 0; y < drawing.height(); ++y) {
    // Reading a row as QRgb relies on the 32-bit format that PortraitPicture chooses.
    const QRgb* in = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < drawing.width(); ++x) {
      // Stretches brightness 40 to 240 over the whole table and clamps what lies outside. The ink
      // (70, 44, 26) has brightness 49.8, which gives 1.52 and so index 2.
      const double brightness = (qRed(in[x]) * 0.30 + qGreen(in[x]) * 0.59 + qBlue(in[x]) * 0.11 - 40) / (240 - 40);
      line[x] = uchar(std::clamp(int(std::lround(brightness * (kColours - 1))), 0, kColours - 1));
    }
  }
  return out;
}

}  // namespace

QImage PortraitPicture() {
  QImage drawing(kPortraitWidth, kPortraitHeight, QImage::Format_RGB32);
  {
    QPainter p(&drawing);
    DrawPortrait(p);
  }
  return ToSepiaPalette(drawing);
}

QPixmap ButtonPixmap(ButtonPicture picture) {
  // Painted at the screens' scale, so that a scaled screen shows it sharp.
  const int scale = qApp ? std::max(1, int(std::ceil(qApp->devicePixelRatio()))) : 1;
  QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter is created, so the shapes below keep their 16 × 16 coordinates at any
  // scale.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  switch (picture) {
    case ButtonPicture::InstallReader: {
      // A red document with a downward arrow.
      QPainterPath page;
      page.moveTo(3, 1);
      page.lineTo(10, 1);
      page.lineTo(13, 4);
      page.lineTo(13, 15);
      page.lineTo(3, 15);
      page.closeSubpath();
      p.fillPath(page, QColor(250, 250, 250));
      p.setPen(QPen(QColor(180, 20, 20), 1));
      p.drawPath(page);
      p.setPen(QPen(QColor(200, 24, 24), 2));
      p.drawLine(QPointF(8, 4), QPointF(8, 11));
      p.drawLine(QPointF(5, 9), QPointF(8, 12));
      p.drawLine(QPointF(11, 9), QPointF(8, 12));
      break;
    }
    case ButtonPicture::PrintOrderForm: {
      // A printer with a sheet of paper.
      p.fillRect(QRectF(4, 1, 8, 6), QColor(255, 255, 255));
      p.setPen(QPen(QColor(90, 90, 90), 1));
      // The half coordinates centre a one-pixel line on a pixel row or column, which keeps it
      // crisp at scale 1. The printer's body is painted next and hides the lower edge of this
      // sheet.
      p.drawRect(QRectF(4.5, 1.5, 7, 6));
      p.setBrush(QColor(150, 150, 160));
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
      p.setBrush(QColor(255, 255, 255));
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      p.setPen(QPen(QColor(40, 160, 40), 1.5));
      p.drawPoint(QPointF(12.5, 8.5));
      break;
    }
    case ButtonPicture::CloseWindow: {
      // A white cross on a red disc.
      p.setBrush(QColor(200, 40, 30));
      p.setPen(QPen(QColor(130, 20, 15), 1));
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(QPointF(5, 5), QPointF(11, 11));
      p.drawLine(QPointF(11, 5), QPointF(5, 11));
      break;
    }
  }
  // Ends painting before the image is converted, as the painter would otherwise still be active on
  // it.
  p.end();
  return QPixmap::fromImage(image);
}

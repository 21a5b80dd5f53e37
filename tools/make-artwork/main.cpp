// Paints the start program's artwork: the cover picture of the start window (353 x 417 JPEG),
// the program icon (16, 32, 48 and 64 pixels) and the twelve 16 x 16 action glyphs, each of the
// cover and the glyphs also at twice the resolution for screens scaled by 2 ("@2x" files, which
// Qt picks for such screens), and writes the resource list that embeds them.
//   verbaluce-make-artwork OUTPUT_DIR
// With --windows it writes the files that the Windows edition compiles in as resources instead:
// the cover, the image list of the glyphs (one 192 x 16 bitmap with alpha), the program icon, and
// the wrong-CD window's portrait and button pictures (which the Linux edition draws at run time).
//   verbaluce-make-artwork --windows OUTPUT_DIR
// Everything is drawn with vector shapes, so the result depends on nothing but this file (the
// cover's lettering uses whatever serif face the build machine has).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <utility>

#include "verify/wrong_cd_artwork_qt.h"
#include "windows_bitmaps.h"

namespace {

constexpr double kPi = std::numbers::pi;

QImage Blank(int width, int height, QColor fill = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// Sun rays: alternating translucent wedges around centre.
void PaintRays(QPainter& p, QPointF centre, double radius, int count, QColor colour) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  for (int i = 0; i < count; ++i) {
    const double a0 = 2 * kPi * i / count;
    const double a1 = a0 + kPi / count;
    QPainterPath wedge(centre);
    wedge.lineTo(centre + QPointF(std::cos(a0), std::sin(a0)) * radius);
    wedge.lineTo(centre + QPointF(std::cos(a1), std::sin(a1)) * radius);
    wedge.closeSubpath();
    p.drawPath(wedge);
  }
  p.restore();
}

// An open book seen from the front, spine at (cx, top), pages spreading to both sides.
void PaintOpenBook(QPainter& p, double cx, double top, double half_width, double height,
                   QColor page, QColor edge) {
  p.save();
  p.setPen(QPen(edge, std::max(1.0, half_width / 40)));
  p.setBrush(page);
  for (int side : {-1, 1}) {
    QPainterPath leaf;
    leaf.moveTo(cx, top + height * 0.08);
    leaf.cubicTo(cx + side * half_width * 0.35, top - height * 0.06, cx + side * half_width * 0.7,
                 top, cx + side * half_width, top + height * 0.04);
    leaf.lineTo(cx + side * half_width, top + height);
    leaf.cubicTo(cx + side * half_width * 0.7, top + height * 0.94, cx + side * half_width * 0.35,
                 top + height * 0.9, cx, top + height);
    leaf.closeSubpath();
    p.drawPath(leaf);
    QPen line(edge, std::max(0.6, half_width / 60));
    line.setColor(QColor(edge.red(), edge.green(), edge.blue(), 110));
    p.setPen(line);
    for (int row = 1; row <= 5; ++row) {
      const double y = top + height * (0.15 + 0.14 * row);
      p.drawLine(QPointF(cx + side * half_width * 0.15, y), QPointF(cx + side * half_width * 0.85, y));
    }
    p.setPen(QPen(edge, std::max(1.0, half_width / 40)));
  }
  p.restore();
}

// The lower part of the cover stays a plain light ground: the start window's search fields and
// their captions lie on it.
QImage Cover(int scale) {
  const int w = 353, h = 417;
  QImage image = Blank(w * scale, h * scale, Qt::white);
  QPainter p(&image);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(18, 32, 84));
  sky.setColorAt(0.30, QColor(58, 80, 156));
  sky.setColorAt(0.56, QColor(232, 178, 98));
  sky.setColorAt(0.70, QColor(250, 238, 212));
  sky.setColorAt(1.0, QColor(252, 248, 238));
  p.fillRect(QRect(0, 0, w, h), sky);

  const QPointF sun(w / 2.0, h * 0.47);
  p.save();
  p.setClipRect(QRectF(0, 0, w, h * 0.70));
  PaintRays(p, sun, h, 28, QColor(255, 244, 200, 40));
  p.restore();
  QRadialGradient glow(sun, 110);
  glow.setColorAt(0.0, QColor(255, 252, 230, 255));
  glow.setColorAt(0.3, QColor(255, 236, 170, 200));
  glow.setColorAt(1.0, QColor(255, 220, 140, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(sun, 110, 110);

  PaintOpenBook(p, w / 2.0, h * 0.52, 112, 76, QColor(253, 250, 240), QColor(120, 84, 40));

  // A thin rule above the ground of the fields.
  p.setPen(QPen(QColor(200, 160, 100), 1));
  p.drawLine(QPointF(24, h * 0.74), QPointF(w - 24, h * 0.74));

  p.setPen(QColor(255, 250, 235));
  QFont title(QStringLiteral("Serif"));
  title.setPixelSize(46);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(0, 30, w, 60), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Verbaluce"));
  QFont subtitle(QStringLiteral("Serif"));
  subtitle.setPixelSize(17);
  subtitle.setItalic(true);
  p.setFont(subtitle);
  p.drawText(QRect(0, 88, w, 26), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Comunicazioni"));
  QFont edition(QStringLiteral("Serif"));
  edition.setPixelSize(13);
  p.setFont(edition);
  p.setPen(QColor(214, 222, 250));
  p.drawText(QRect(0, 114, w, 20), Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("Edizione italiana"));
  p.end();
  return image;
}

// The program icon, drawn on a 64-unit grid and scaled to size.
QImage Icon(int size) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QRadialGradient disc(QPointF(32, 26), 36);
  disc.setColorAt(0.0, QColor(90, 120, 210));
  disc.setColorAt(1.0, QColor(20, 34, 96));
  p.setPen(QPen(QColor(12, 20, 60), 2));
  p.setBrush(disc);
  p.drawEllipse(QRectF(2, 2, 60, 60));
  PaintRays(p, QPointF(32, 30), 28, 12, QColor(255, 236, 160, 110));
  p.setPen(Qt::NoPen);
  QRadialGradient sun(QPointF(32, 30), 12);
  sun.setColorAt(0.0, QColor(255, 255, 235));
  sun.setColorAt(1.0, QColor(255, 204, 80));
  p.setBrush(sun);
  p.drawEllipse(QPointF(32, 30), 10, 10);
  PaintOpenBook(p, 32, 40, 20, 14, QColor(252, 248, 236), QColor(120, 84, 40));
  p.end();
  return image;
}

// Glyph helpers, on the 16 x 16 grid.
void Page(QPainter& p, QColor band = QColor()) {
  QPainterPath page;
  page.moveTo(3.5, 1.5);
  page.lineTo(10, 1.5);
  page.lineTo(13.5, 5);
  page.lineTo(13.5, 14.5);
  page.lineTo(3.5, 14.5);
  page.closeSubpath();
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.setBrush(QColor(210, 210, 210));
  QPainterPath corner;
  corner.moveTo(10, 1.5);
  corner.lineTo(10, 5);
  corner.lineTo(13.5, 5);
  corner.closeSubpath();
  p.drawPath(corner);
  if (band.isValid()) p.fillRect(QRectF(4, 10, 9, 3.5), band);
}

void Arrow(QPainter& p, QPointF tip, double size, double angle, QColor colour) {
  p.save();
  p.translate(tip);
  p.rotate(angle);
  QPainterPath arrow;
  arrow.moveTo(0, 0);
  arrow.lineTo(-size, -size);
  arrow.lineTo(-size, -size * 0.4);
  arrow.lineTo(-size * 2, -size * 0.4);
  arrow.lineTo(-size * 2, size * 0.4);
  arrow.lineTo(-size, size * 0.4);
  arrow.lineTo(-size, size);
  arrow.closeSubpath();
  p.setPen(QPen(colour.darker(150), 0.8));
  p.setBrush(colour);
  p.drawPath(arrow);
  p.restore();
}

void GlyphInstall(QPainter& p) {  // 0: a disc and a downward arrow
  QRadialGradient disc(QPointF(7, 9), 7);
  disc.setColorAt(0, QColor(250, 250, 255));
  disc.setColorAt(1, QColor(170, 180, 200));
  p.setPen(QPen(QColor(100, 100, 120), 1));
  p.setBrush(disc);
  p.drawEllipse(QPointF(7, 9), 6, 6);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(7, 9), 1.5, 1.5);
  Arrow(p, QPointF(12, 10), 3.2, 90, QColor(40, 170, 60));
}

void GlyphInfo(QPainter& p) {  // 1: information
  p.setPen(QPen(QColor(20, 60, 140), 1));
  p.setBrush(QColor(60, 120, 220));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
  p.drawRect(QRectF(7, 7, 2, 5.5));
}

void GlyphDocument(QPainter& p) { Page(p, QColor(200, 30, 30)); }  // 2: PDF document

void GlyphWebPage(QPainter& p) {  // 3: HTML page
  Page(p);
  p.setPen(QPen(QColor(30, 90, 180), 0.9));
  p.setBrush(QColor(140, 190, 250));
  p.drawEllipse(QPointF(8.5, 10), 3.5, 3.5);
  p.drawLine(QPointF(5, 10), QPointF(12, 10));
  p.drawEllipse(QPointF(8.5, 10), 1.4, 3.5);
}

void GlyphOverview(QPainter& p) {  // 4: overview list
  Page(p);
  for (int row = 0; row < 4; ++row) {
    const double y = 6 + row * 2.2;
    p.fillRect(QRectF(5, y, 1.5, 1.5), QColor(30, 110, 60));
    p.fillRect(QRectF(7.5, y + 0.3, 5, 1), QColor(110, 110, 110));
  }
}

void GlyphBooklet(QPainter& p) {  // 5: closed booklet
  p.setPen(QPen(QColor(30, 40, 90), 1));
  p.setBrush(QColor(70, 90, 180));
  p.drawRect(QRectF(3.5, 1.5, 9, 13));
  p.fillRect(QRectF(4, 2, 1.5, 12), QColor(40, 50, 120));
  p.fillRect(QRectF(7, 4.5, 4, 1.2), QColor(240, 220, 140));
}

void GlyphPrint(QPainter& p) {  // 6: printer
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 7, 5));
  p.setBrush(QColor(170, 170, 175));
  p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 10.5, 7, 4));
  p.fillRect(QRectF(12, 8, 1.5, 1.2), QColor(40, 180, 60));
}

void GlyphSearch(QPainter& p) {  // 7: magnifier
  p.setPen(QPen(QColor(70, 50, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 10), QPointF(14, 14));
  p.setPen(QPen(QColor(60, 60, 70), 1.4));
  p.setBrush(QColor(190, 225, 250, 220));
  p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
}

void GlyphCloseWindow(QPainter& p) {  // 8: close a window
  p.setPen(QPen(QColor(60, 60, 80), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.fillRect(QRectF(2, 3, 12, 2.5), QColor(40, 80, 170));
  p.setPen(QPen(QColor(210, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5.5, 7.5), QPointF(10.5, 12));
  p.drawLine(QPointF(10.5, 7.5), QPointF(5.5, 12));
}

void GlyphFolder(QPainter& p) {  // 9: folder
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(250, 210, 90));
  QPainterPath folder;
  folder.moveTo(1.5, 4.5);
  folder.lineTo(6, 4.5);
  folder.lineTo(7.5, 3);
  folder.lineTo(14.5, 3);
  folder.lineTo(14.5, 13.5);
  folder.lineTo(1.5, 13.5);
  folder.closeSubpath();
  p.drawPath(folder);
  p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
}

void GlyphOpenBook(QPainter& p) {  // 10: open a proclamation
  PaintOpenBook(p, 8, 3.5, 7, 10, Qt::white, QColor(60, 60, 110));
}

void GlyphNext(QPainter& p) { Arrow(p, QPointF(14.5, 8), 4.5, 0, QColor(40, 170, 60)); }  // 11

QImage Glyph(const std::function<void(QPainter&)>& paint, int scale) {
  QImage image = Blank(16 * scale, 16 * scale);
  QPainter p(&image);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  p.end();
  return image;
}

// Files are written through QSaveFile: a build interrupted half-way leaves no half-written one.
bool Save(const QImage& image, const QString& path, const char* format, int quality = -1) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && image.save(&file, format, quality) && file.commit())
    return true;
  std::fprintf(stderr, "verbaluce-make-artwork: cannot write %s\n", qPrintable(path));
  return false;
}

bool SaveText(const QByteArray& content, const QString& path) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
    return true;
  std::fprintf(stderr, "verbaluce-make-artwork: cannot write %s\n", qPrintable(path));
  return false;
}

// The Windows edition's resource files.
bool WriteWindowsFiles(const QDir& out, const std::function<void(QPainter&)>* glyphs) {
  bool ok = WriteBitmap24(Cover(1), out.filePath("cover.bmp"));
  QList<QImage> icons;
  for (int size : {16, 32, 48, 64}) icons.append(Icon(size));
  ok = WriteIcon(icons, out.filePath("program.ico")) && ok;
  QImage strip = Blank(16 * 12, 16);
  {
    QPainter p(&strip);
    for (int i = 0; i < 12; ++i) p.drawImage(16 * i, 0, Glyph(glyphs[i], 1));
  }
  ok = WriteBitmap32(strip, out.filePath("image-list.bmp")) && ok;
  ok = WriteBitmap8(PortraitPicture(), out.filePath("portrait.bmp")) && ok;
  QImage buttons = Blank(16 * 3, 16);
  {
    QPainter p(&buttons);
    const ButtonPicture pictures[] = {ButtonPicture::InstallReader, ButtonPicture::PrintOrderForm,
                                      ButtonPicture::CloseWindow};
    for (int i = 0; i < 3; ++i) p.drawPixmap(16 * i, 0, ButtonPixmap(pictures[i]));
  }
  return WriteBitmap32(buttons, out.filePath("wrong-cd-buttons.bmp")) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool windows = argc == 3 && QByteArray(argv[1]) == "--windows";
  if (argc != 2 && !windows) {
    std::fprintf(stderr, "usage: verbaluce-make-artwork [--windows] OUTPUT_DIR\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  const QDir out(QString::fromLocal8Bit(folder));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "verbaluce-make-artwork: cannot create %s\n", folder);
    return 2;
  }
  const std::function<void(QPainter&)> glyphs[] = {
      GlyphInstall, GlyphInfo,   GlyphDocument,    GlyphWebPage, GlyphOverview, GlyphBooklet,
      GlyphPrint,   GlyphSearch, GlyphCloseWindow, GlyphFolder,  GlyphOpenBook, GlyphNext};
  if (windows) return WriteWindowsFiles(out, glyphs) ? 0 : 1;

  QStringList files;
  bool ok = true;
  for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "@2x"}}) {
    const QString name = QStringLiteral("cover%1.jpg").arg(QLatin1String(suffix));
    ok = Save(Cover(scale).convertToFormat(QImage::Format_RGB32), out.filePath(name), "JPG", 90) && ok;
    files << name;
  }
  for (int size : {16, 32, 48, 64}) {
    const QString name = QStringLiteral("icon-%1.png").arg(size);
    ok = Save(Icon(size), out.filePath(name), "PNG") && ok;
    files << name;
  }
  for (int i = 0; i < 12; ++i) {
    for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "@2x"}}) {
      const QString name = QStringLiteral("glyph-%1%2.png").arg(i, 2, 10, QLatin1Char('0')).arg(QLatin1String(suffix));
      ok = Save(Glyph(glyphs[i], scale), out.filePath(name), "PNG") && ok;
      files << name;
    }
  }
  if (!ok) return 1;

  // The resource list is written last, so that it never names a picture that is not there.
  QByteArray qrc = "<RCC>\n  <qresource prefix=\"/artwork\">\n";
  for (const QString& file : files) qrc += "    <file>" + file.toUtf8() + "</file>\n";
  qrc += "  </qresource>\n</RCC>\n";
  return SaveText(qrc, out.filePath("artwork.qrc")) ? 0 : 1;
}

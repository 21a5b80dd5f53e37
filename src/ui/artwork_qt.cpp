#include "ui/artwork_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <array>
#include <iterator>
#include <mutex>

// The resource lives in a static library: it has to be registered explicitly, once, before use.
static void RegisterArtworkResource() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(artwork); });
}

namespace {

constexpr int kIconSizes[] = {16, 32, 48, 64};

// Screens scaled by more than 1 take the pictures at twice the resolution (the files named
// "@2x", which the reader gives their pixel ratio).
bool Scaled() { return qApp && qApp->devicePixelRatio() > 1.0; }

// A picture of the resource. The reader finds a JPEG's plugin by the name's suffix, the one plugin
// it loads for it; a PNG it decodes itself, without asking every plugin whether it reads PNG.
QImage Read(const QString& name) {
  RegisterArtworkResource();
  QImageReader reader(QStringLiteral(":/artwork/") + name);
  if (name.endsWith(QLatin1String(".png"))) {
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
  }
  return reader.read();
}

QString GlyphName(int index, bool sharp) {
  return QStringLiteral("glyph-%1%2.png").arg(index, 2, 10, QLatin1Char('0')).arg(sharp ? "@2x" : "");
}

// The pictures decoded, as images (not pixmaps: they may be decoded on any thread), for screens
// scaled or not, in three parts in the order the windows need them: the program icon, the
// glyphs, the cover.
struct Icons {
  explicit Icons(bool /*scaled: no icon has a sharper rendition*/) {
    for (std::size_t i = 0; i < images.size(); ++i) images[i] = Read(QStringLiteral("icon-%1.png").arg(kIconSizes[i]));
  }
  std::array<QImage, std::size(kIconSizes)> images;
};

struct Glyphs {
  explicit Glyphs(bool scaled) {
    for (int i = 0; i < kImageListCount; ++i) {
      images[static_cast<std::size_t>(i)] = Read(GlyphName(i, false));
      if (scaled) sharp[static_cast<std::size_t>(i)] = Read(GlyphName(i, true));
    }
  }
  std::array<QImage, kImageListCount> images;
  std::array<QImage, kImageListCount> sharp;  // scaled screens only
};

struct Cover {
  explicit Cover(bool scaled) : image(Read(scaled ? QStringLiteral("cover@2x.jpg") : QStringLiteral("cover.jpg"))) {
    if (scaled) image.setDevicePixelRatio(2.0);
  }
  QImage image;
};

// A part for the screen's scale: decoded once, by the first caller (the others wait for it).
template <typename Part>
const Part& Decoded(bool scaled) {
  if (scaled) {
    static const Part part(true);
    return part;
  }
  static const Part part(false);
  return part;
}

}  // namespace

std::jthread PrepareArtworkInBackground() {
  return std::jthread([scaled = Scaled()] {
    Decoded<Icons>(scaled);
    Decoded<Glyphs>(scaled);
    Decoded<Cover>(scaled);
  });
}

QPixmap CoverPicture() { return QPixmap::fromImage(Decoded<Cover>(Scaled()).image); }

QIcon ProgramIcon() {
  QIcon icon;
  for (const QImage& image : Decoded<Icons>(Scaled()).images) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

QIcon ImageListGlyph(int index) {
  if (index < 0 || index >= kImageListCount) return {};
  const bool scaled = Scaled();
  const Glyphs& glyphs = Decoded<Glyphs>(scaled);
  QIcon glyph(QPixmap::fromImage(glyphs.images[static_cast<std::size_t>(index)]));
  if (scaled) glyph.addPixmap(QPixmap::fromImage(glyphs.sharp[static_cast<std::size_t>(index)]));
  return glyph;
}

#include "ui/artwork_qt.h"

#include <QGuiApplication>

#include <mutex>

// The resource lives in a static library: it has to be registered explicitly, once, before use.
static void RegisterArtworkResource() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(artwork); });
}

QPixmap CoverPicture() {
  RegisterArtworkResource();
  if (qApp && qApp->devicePixelRatio() > 1.0) {
    QPixmap sharp(QStringLiteral(":/artwork/cover@2x.jpg"), "JPG");
    sharp.setDevicePixelRatio(2.0);
    return sharp;
  }
  return QPixmap(QStringLiteral(":/artwork/cover.jpg"), "JPG");
}

QIcon ProgramIcon() {
  RegisterArtworkResource();
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addFile(QStringLiteral(":/artwork/icon-%1.png").arg(size));
  return icon;
}

QIcon ImageListGlyph(int index) {
  if (index < 0 || index >= kImageListCount) return {};
  RegisterArtworkResource();
  return QIcon(QStringLiteral(":/artwork/glyph-%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

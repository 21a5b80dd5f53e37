// The start program's pictures, decoded ahead on a thread of their own (the application object
// starts it): they must be the embedded picture files as the toolkit's readers decode them, in
// every mode the windows draw them.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "ui/artwork_qt.h"

static void RegisterArtworkFiles() { Q_INIT_RESOURCE(artwork); }

namespace {

QString FilePath(const QString& name) {
  RegisterArtworkFiles();
  return QStringLiteral(":/artwork/") + name;
}

QImage FromFile(const QString& name) {
  const QPixmap file(FilePath(name));
  EXPECT_FALSE(file.isNull()) << name.toStdString();
  return file.toImage();
}

TEST(Artwork, CoverIsTheCoverFileAsDecoded) {
  const QImage cover = CoverPicture().toImage();
  EXPECT_EQ(cover.size(), QSize(kCoverWidth, kCoverHeight));
  EXPECT_EQ(cover, QPixmap(FilePath(QStringLiteral("cover.jpg")), "JPG").toImage());
}

TEST(Artwork, ProgramIconHoldsEachIconFileAtItsSize) {
  const QIcon icon = ProgramIcon();
  QIcon from_files;
  for (int size : {16, 32, 48, 64}) {
    from_files.addFile(FilePath(QStringLiteral("icon-%1.png").arg(size)));
    EXPECT_EQ(icon.pixmap(size, size).toImage(), FromFile(QStringLiteral("icon-%1.png").arg(size))) << size;
  }
  EXPECT_EQ(icon.availableSizes(), from_files.availableSizes());
  // Sizes in between are scaled from the same pictures.
  EXPECT_EQ(icon.pixmap(24, 24).toImage(), from_files.pixmap(24, 24).toImage());
}

TEST(Artwork, GlyphsAreTheGlyphFilesInEveryMode) {
  for (int i = 0; i < kImageListCount; ++i) {
    const QString name = QStringLiteral("glyph-%1.png").arg(i, 2, 10, QLatin1Char('0'));
    const QIcon glyph = ImageListGlyph(i);
    const QIcon from_file(FilePath(name));
    EXPECT_EQ(glyph.availableSizes(), from_file.availableSizes()) << i;
    EXPECT_EQ(glyph.pixmap(16, 16).toImage(), FromFile(name)) << i;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
      EXPECT_EQ(glyph.pixmap(QSize(16, 16), mode).toImage(), from_file.pixmap(QSize(16, 16), mode).toImage())
          << i << " mode " << mode;
  }
  EXPECT_TRUE(ImageListGlyph(-1).isNull());
  EXPECT_TRUE(ImageListGlyph(kImageListCount).isNull());
}

}  // namespace

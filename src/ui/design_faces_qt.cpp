#include "ui/design_faces_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// The folder beside the program first: the disc's self-contained Linux folder carries the faces.
const char* const kFolders[] = {"fonts", "/usr/share/wine/fonts"};

struct FaceFile {
  const char* name;
  bool bitmap;  // drawn for one pixel size only
};
const FaceFile kFiles[] = {{"ms_sans_serif.ttf", true}, {"tahoma.ttf", false}, {"tahomabd.ttf", false}};

// A bitmap face has its glyphs for 96 DPI only: on a scaled screen Qt would draw them unscaled,
// at a fraction of their size, so there the scalable substitutes stand in.
bool BitmapFacesFit() { return !qApp || qApp->devicePixelRatio() == 1.0; }

// The faces of the first folder that holds any of them.
QStringList LoadFromFolders() {
  QStringList families;
  for (const char* folder : kFolders) {
    const QDir dir(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(folder)));
    bool any = false;
    for (const FaceFile& file : kFiles) {
      if (file.bitmap && !BitmapFacesFit()) continue;
      const QString path = dir.filePath(QString::fromLatin1(file.name));
      if (!QFileInfo::exists(path)) continue;
      const int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) continue;
      any = true;
      for (const QString& family : QFontDatabase::applicationFontFamilies(id))
        if (!families.contains(family)) families.append(family);
    }
    if (any) break;
  }
  return families;
}

}  // namespace

QStringList LoadDesignFaces() {
  static const QStringList families = LoadFromFolders();
  return families;
}

bool DesignFaceLoaded(const QString& family) { return LoadDesignFaces().contains(family); }

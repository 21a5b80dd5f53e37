// x11-screenshot FILE.png: saves a picture of the whole X screen named by DISPLAY. The tools'
// end-to-end test uses it to keep pictures of the start program's windows.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: x11-screenshot FILE.png\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fputs("x11-screenshot: no screen\n", stderr);
    return 1;
  }
  const QPixmap picture = screen->grabWindow(0);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "x11-screenshot: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}

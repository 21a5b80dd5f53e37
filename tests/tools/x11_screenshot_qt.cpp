// x11-screenshot FILE.png [X Y WIDTH HEIGHT]: saves a picture of the X screen named by DISPLAY,
// or of the given part of it. The tools' end-to-end test keeps pictures of the start program's
// windows with it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fputs("usage: x11-screenshot FILE.png [X Y WIDTH HEIGHT]\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fputs("x11-screenshot: no screen\n", stderr);
    return 1;
  }
  const QPixmap picture = argc == 6 ? screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                                        std::atoi(argv[4]), std::atoi(argv[5]))
                                    : screen->grabWindow(0);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "x11-screenshot: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// The peer of the start-up benchmark: a trivial Qt window, built with the start program's
// compiler settings. It shows an empty borderless white window of the start window's size and
// title and waits for its end.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setWindowTitle(QStringLiteral("Verbaluce"));
  window.setFixedSize(579, 433);
  QPalette colours = window.palette();
  colours.setColor(QPalette::Window, Qt::white);
  window.setPalette(colours);
  window.setAutoFillBackground(true);
  window.show();
  return app.exec();
}

// STUB: the start program's main(); replaced by the start window's developer.
#include <QApplication>

#include "app/autorun_process.h"

int main(int argc, char** argv) {
  ProcessStart();
  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Verbaluce Autorun Application");
  }
  ProcessEnd();
  return status;
}

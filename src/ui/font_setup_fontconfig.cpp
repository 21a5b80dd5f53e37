// Reading the font library's configuration ahead, on Linux.
#include <fontconfig/fontconfig.h>

#include <thread>

#include "ui/font_setup.h"

void PrepareFontsInBackground() {
  // The library makes concurrent first uses wait for one set-up, so the toolkit's own first
  // lookup either finds the configuration ready or waits for this one.
  std::thread([] { FcInit(); }).detach();
}

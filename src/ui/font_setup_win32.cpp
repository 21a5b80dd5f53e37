#include "ui/font_setup.h"

// Windows keeps its fonts ready: there is nothing to read ahead.
void PrepareFontsInBackground() {}

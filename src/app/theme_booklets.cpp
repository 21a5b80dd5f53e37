// STUB, see theme_booklets.h.
#include "app/theme_booklets.h"

void BuildThemeBooklets() {}

// STUB, see SuchThemen_Unicode.h.
#include "search/SuchThemen_Unicode.h"

void SearchThemes(QWidget*, const std::u16string&, const PrintProclamationFn&) {}

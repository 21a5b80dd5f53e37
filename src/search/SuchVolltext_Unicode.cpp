// STUB, see SuchVolltext_Unicode.h.
#include "search/SuchVolltext_Unicode.h"

void SearchFulltext(QWidget*, const std::u16string&, const PrintProclamationFn&) {}

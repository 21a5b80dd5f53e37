// STUB, see autorun_data.h.
#include "search/autorun_data.h"

void ClearSearchData() {}
void FreeSearchData() {}

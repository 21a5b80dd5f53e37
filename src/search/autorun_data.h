// STUB: the search data; their developer replaces this file, keeping the names below.
#pragma once

// Clears the search-data variables at process start: nothing is loaded.
void ClearSearchData();
// Frees the loaded search data at process end.
void FreeSearchData();

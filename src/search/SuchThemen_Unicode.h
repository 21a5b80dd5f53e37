// STUB: the topic search and its result window; their developer replaces this file, keeping
// the names below.
#pragma once

#include <string>

#include "search/SuchVolltext_Unicode.h"

// The start window's cmdSearchThemesExecute.
void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print);

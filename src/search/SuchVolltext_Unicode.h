// STUB: the full-text search and its result window; their developer replaces this file,
// keeping the names below.
#pragma once

#include <functional>
#include <string>

class QWidget;

// Prints a proclamation by number (the start window's PrintProclamation).
using PrintProclamationFn = std::function<bool(const std::u16string& number)>;

// The start window's cmdSearchFulltextExecute: searches the field's text (as typed) and shows
// the result window, owned by owner, modally.
void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print);

// Small PDF documents of plain text for the demo disc: A4 pages set in the standard Helvetica
// fonts, Windows-1252 text (other characters print as "?"), uncompressed, with a cross-reference
// table, so that every PDF reader opens them. The same input always gives the same bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PdfText {
  std::u16string title;                    // the document's title, shown by readers
  std::u16string heading;                  // in bold at the top of the first page; may be empty
  std::vector<std::u16string> paragraphs;  // wrapped to the page width, a blank line between
};

// The PDF file of the text, on as many pages as it needs (at least one).
std::string MakeTextPdf(const PdfText& text);

// The lines of a paragraph wrapped at blanks to at most width characters (a longer word gets a
// line of its own).
std::vector<std::u16string> WrapParagraph(std::u16string_view paragraph, size_t width);

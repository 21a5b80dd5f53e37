// The readable text of an HTML page, for the full-text index: the page's bytes decoded, markup,
// comments, scripts and style sheets removed, character references replaced by their characters.
#pragma once

#include <string>
#include <string_view>

struct PageText {
  // The content of the first <title> element, runs of white space made one blank, trimmed;
  // empty when the page has none.
  std::u16string title;
  // Everything a reader sees, the title included. Tags that end a word in a browser (blocks,
  // line breaks, cells) leave a line feed; inline tags (<b>, <i>, <span>, ...) leave nothing, so
  // "<b>A</b>more" stays one word.
  std::u16string text;
};

// The character set that the page declares: by a byte-order mark, a <meta charset>, a <meta
// http-equiv="Content-Type" content="...; charset=..."> or an XML declaration's encoding, in
// that order of precedence; lower case. Empty when the page declares none.
std::string DeclaredCharset(std::string_view bytes);

// The page's bytes as UTF-16: UTF-8 unless the page declares another character set (a byte-order
// mark is dropped; bytes that do not decode become U+FFFD). Throws std::runtime_error naming the
// character set when it is unknown.
std::u16string DecodePage(std::string_view bytes);

// The title and text of a page's bytes (DecodePage, then markup removed).
PageText ExtractPageText(std::string_view bytes);

// The title and text of a page that is already UTF-16.
PageText ExtractPageText(std::u16string_view html);

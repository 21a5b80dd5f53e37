// Text conversions between the three encodings the system meets, and the case mapping of wide
// text. The code page and the case mapping come from the platform (each edition links one
// implementation); UTF-8 is converted by our own code, the same on every edition.
//  - narrow strings (std::string) in the edition's ANSI code page, Windows-1252: paths, log texts,
//    registry entries, booklet file names;
//  - wide strings (std::u16string) of UTF-16 code units: everything shown to the user, search
//    terms, titles, the search indexes;
//  - UTF-8 (std::string): native file-system paths and the tools' output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Windows-1252 to UTF-16. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the control characters of the same value, as the system's conversion does.
std::u16string NarrowToWide(std::string_view narrow);

// UTF-16 to Windows-1252. Characters outside the code page become "?", as the system's
// conversion does.
std::string WideToNarrow(std::u16string_view wide);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view wide);

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8);

// The UTF-8 sequence at the front of a text that is not empty. A well-formed one gives its length
// and code point; otherwise valid is false and length covers the ill-formed piece: a byte that
// cannot begin a sequence (a stray trail byte, an overlong form, a surrogate, a code point above
// U+10FFFF), or the longest start of a sequence that the next byte or the end breaks off.
struct Utf8Sequence {
  std::size_t length;
  char32_t code_point;
  bool valid;
};
Utf8Sequence Utf8SequenceAt(std::string_view text);

// Windows-1252 to UTF-8.
std::string NarrowToUtf8(std::string_view narrow);

// UTF-8 to Windows-1252 (characters outside the code page become "?").
std::string Utf8ToNarrow(std::string_view utf8);

// Upper-cases code unit by code unit with the system's simple one-to-one case mapping; code units
// without an upper-case form (and surrogates) stay as they are.
std::u16string UpperCaseWide(std::u16string_view text);

// True when the two texts are equal without regard to case, as the system compares file names.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// Removes the characters up to U+0020 from both ends.
std::u16string TrimWide(std::u16string_view text);
std::string TrimNarrow(std::string_view text);

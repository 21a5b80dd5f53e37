/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and trims blanks from both kinds of
 * text. Decoding goes through Utf8SequenceAt, which judges one sequence and says how far to
 * advance; the two Append helpers do the encoding. NarrowToUtf8 and Utf8ToNarrow go by way of
 * UTF-16, using the platform's code page conversion for the other half, unless the text is pure
 * ASCII. No state is kept between calls.
 */
#include "base/codepage.h"

#include <algorithm>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // Example: U+1F600 leaves 0xF600; its upper ten bits 0x3D give 0xD83D, its lower ten bits
    // 0x200 give 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  // Three bytes per unit is the worst case: a surrogate pair takes four bytes for its two units.
  out.reserve(wide.size() * 3);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      // The low surrogate is already used; without this step it would be converted again as a lone
      // one.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

Utf8Sequence Utf8SequenceAt(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {1, lead, true};
  int trail = 0;
  char32_t c = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the first trail byte
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, 0, false};
  }
  std::size_t next = 1;
  for (int k = 0; k < trail; ++k, ++next) {
    if (next >= text.size()) return {next, 0, false};
    const unsigned char b = static_cast<unsigned char>(text[next]);
    // The offending byte is not counted, so the caller looks at it afresh: E2 82 41 gives an
    // invalid piece of length 2, and then "A".
    if (b < low || b > high) return {next, 0, false};
    // Only the first trail byte has a narrowed range; later ones may be anything from 0x80 to
    // 0xBF.
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (b & 0x3F);
  }
  return {next, c, true};
}

// Each ill-formed piece becomes one U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Sequence sequence = Utf8SequenceAt(utf8.substr(i));
    if (sequence.valid)
      AppendUtf16(out, sequence.code_point);
    else
      out += kReplacement;
    // The length is at least 1 even for invalid input, so the loop always ends.
    i += sequence.length;
  }
  return out;
}

namespace {

// Text of ASCII characters only reads the same in the code page and in UTF-8 (most disc paths).
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string NarrowToUtf8(std::string_view narrow) {
  if (IsAscii(narrow)) return std::string(narrow);
  return WideToUtf8(NarrowToWide(narrow));
}

std::string Utf8ToNarrow(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return WideToNarrow(Utf8ToWide(utf8));
}

std::u16string TrimWide(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] <= u' ') ++b;
  while (e > b && text[e - 1] <= u' ') --e;
  return std::u16string(text.substr(b, e - b));
}

std::string TrimNarrow(std::string_view text) {
  // The casts below matter where char is signed: a byte such as 0xE9 would be negative there and
  // be trimmed as a blank.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

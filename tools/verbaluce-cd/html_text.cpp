/*
 * Turns the bytes of an HTML page into plain UTF-16 text and a title. DecodePage asks
 * DeclaredCharset which encoding the page names and picks the UTF-8, Windows-1252 or ICU route;
 * ExtractPageText then runs over the decoded page once, from left to right. The scanning helpers
 * take a position and return the one after what they consumed, so the main loop moves on by what
 * they give back. Broken markup is read leniently, with an unclosed construct running to the end
 * of the page, while a character set that ICU does not know throws std::runtime_error.
 */
#include "html_text.h"

#include <unicode/ucnv.h>
#include <unicode/udata.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/codepage.h"
#include "base/shared_library.h"

namespace {

constexpr size_t npos = std::u16string_view::npos;

// Bytes above 0x7F pass through unchanged, so lower-casing neither alters a multi-byte sequence
// nor changes the length of the text.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// ---------------------------------------------------------------------------------------------
// Character set declaration. The page is scanned as ASCII: every label and attribute that can
// declare it is ASCII in all the encodings a page on the disc may use.

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Strips blanks and both kinds of quotes from the two ends, in any mixture, because a label may be
// quoted a second time inside an attribute value.
std::string TrimAscii(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (IsSpace(s[b]) || s[b] == '"' || s[b] == '\'')) ++b;
  while (e > b && (IsSpace(s[e - 1]) || s[e - 1] == '"' || s[e - 1] == '\'')) --e;
  return std::string(s.substr(b, e - b));
}

// The attributes of the tag whose name ends at pos (lower-cased names, values as written), and
// the position after the tag.
struct Attribute {
  std::string name, value;
};

// Expects pos inside a tag, behind its name. The caller goes on scanning from the pos left here,
// which is behind the ">" or, for a tag that never ends, at or past the end of s; find() accepts
// both.
std::vector<Attribute> ParseAttributes(std::string_view s, size_t& pos) {
  std::vector<Attribute> attributes;
  while (pos < s.size()) {
    while (pos < s.size() && (IsSpace(s[pos]) || s[pos] == '/')) ++pos;
    if (pos >= s.size()) break;
    if (s[pos] == '>') {
      ++pos;
      break;
    }
    // An attribute without "=" is kept with an empty value.
    Attribute a;
    while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != '=' && s[pos] != '>') a.name += AsciiLower(s[pos++]);
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    if (pos < s.size() && s[pos] == '=') {
      ++pos;
      while (pos < s.size() && IsSpace(s[pos])) ++pos;
      if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
        const char quote = s[pos++];
        const size_t end = s.find(quote, pos);
        // A quoted value may hold blanks and ">". Without its closing quote it takes the rest of
        // s, and the next line then ends the scan.
        a.value = s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? s.size() : end + 1;
      } else {
        while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != '>') a.value += s[pos++];
      }
    }
    if (a.name.empty()) ++pos;  // a stray character; step over it
    else attributes.push_back(std::move(a));
  }
  return attributes;
}

// The value after "charset=" in a Content-Type text.
std::string CharsetOfContentType(std::string_view content) {
  const std::string lower = LowerAscii(content);
  const size_t at = lower.find("charset");
  if (at == std::string::npos) return {};
  // 7 is the length of "charset". In "text/html; charset=ISO-8859-1; x" the word is found at 11,
  // so the "=" is at 18 and the label runs from 19 up to the ";" at 29, giving "iso-8859-1".
  size_t pos = at + 7;
  while (pos < lower.size() && IsSpace(lower[pos])) ++pos;
  if (pos >= lower.size() || lower[pos] != '=') return {};
  ++pos;
  size_t end = pos;
  while (end < lower.size() && lower[end] != ';') ++end;
  return TrimAscii(std::string_view(lower).substr(pos, end - pos));
}

// Returns the first label found in the first 65536 bytes, or an empty string. Later declarations
// are not looked at.
std::string CharsetOfMetaTags(std::string_view bytes) {
  // A declaration belongs into the head; the scan stops at the body.
  const std::string lower = LowerAscii(bytes.substr(0, std::min<size_t>(bytes.size(), 65536)));
  size_t pos = 0;
  while ((pos = lower.find('<', pos)) != std::string::npos) {
    // A declaration inside a comment does not count, so the comment is skipped whole; if it never
    // closes, nothing behind it can declare anything.
    if (lower.compare(pos, 4, "<!--") == 0) {
      const size_t end = lower.find("-->", pos + 4);
      if (end == std::string::npos) break;
      pos = end + 3;
      continue;
    }
    if (lower.compare(pos, 5, "<body") == 0) break;
    // The character after "<meta" must be a blank or "/", so that a longer name beginning with the
    // same letters is not taken for this tag.
    if (lower.compare(pos, 5, "<meta") != 0 || pos + 5 >= lower.size() ||
        !(IsSpace(lower[pos + 5]) || lower[pos + 5] == '/')) {
      ++pos;
      continue;
    }
    pos += 5;
    // Values as written in the page (not lower-cased) are not needed: labels are compared
    // without regard to case.
    const std::vector<Attribute> attributes = ParseAttributes(lower, pos);
    // The two attributes may come in either order, so both are collected before they are judged
    // together after the loop.
    std::string http_equiv, content;
    for (const Attribute& a : attributes) {
      // A charset attribute decides at once, whatever http-equiv and content say in the same tag.
      if (a.name == "charset") return TrimAscii(a.value);
      if (a.name == "http-equiv") http_equiv = TrimAscii(a.value);
      if (a.name == "content") content = a.value;
    }
    if (http_equiv == "content-type") {
      std::string charset = CharsetOfContentType(content);
      if (!charset.empty()) return charset;
    }
  }
  return {};
}

// Works only when the declaration starts at the very first byte. The piece given to
// ParseAttributes ends before "?>", so the "?" is not read as an attribute; 5 is the length of
// "<?xml".
std::string CharsetOfXmlDeclaration(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  const size_t end = bytes.find("?>");
  std::string_view decl = bytes.substr(0, end);
  size_t pos = 5;
  for (const Attribute& a : ParseAttributes(decl, pos))
    if (a.name == "encoding") return LowerAscii(TrimAscii(a.value));
  return {};
}

bool IsOneOf(const std::string& label, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), label) != names.end();
}

// Lets a unique_ptr own the converter, so that it is closed on the paths that throw as well.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Two steps are needed: the outer macro expands U_ICUDATA_ENTRY_POINT to the real symbol name, and
// the inner one makes a string of it. With "#" applied directly, the string would be the macro's
// own name.
#define VERBALUCE_NAME_OF(symbol) VERBALUCE_NAME_OF_EXPANDED(symbol)
#define VERBALUCE_NAME_OF_EXPANDED(symbol) #symbol

// The converters of every character set. A program may carry only a part of ICU's data (the
// mastering tool carries the code page's converter, scripts/reduce-icu-data.sh); the library's
// full data (VERBALUCE_LIBICUDATA_SONAME, the build's) is then loaded at the first page in
// another character set, and ICU looks in both.
void UseEveryConverter() {
  // The initialiser of a local static runs once, even with several threads calling. If it throws,
  // the static stays uninitialised and the next call tries again.
  [[maybe_unused]] static const bool loaded = [] {
    const SharedLibrary data = SharedLibrary::Load(VERBALUCE_LIBICUDATA_SONAME);
    UErrorCode status = U_ZERO_ERROR;
    udata_setCommonData(data.Symbol(VERBALUCE_NAME_OF(U_ICUDATA_ENTRY_POINT)), &status);
    if (U_FAILURE(status))
      throw std::runtime_error(std::string("ICU's data cannot be used: ") + u_errorName(status));
    return true;
  }();
}

// Throws for a label that ICU does not know, even when the page is empty, since the converter is
// opened first. Malformed bytes do not fail: ICU's default is to put U+FFFD in their place.
std::u16string DecodeWithIcu(std::string_view bytes, const std::string& charset) {
  // Has to come before ucnv_open, which can find a converter only in the data ICU has been given
  // by then.
  UseEveryConverter();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(charset.c_str(), &status));
  if (U_FAILURE(status))
    throw std::runtime_error("unknown character set \"" + charset + "\"");
  if (bytes.empty()) return {};
  // Room for two UTF-16 units per byte and a terminator: 3 bytes get 8 units. The resize below
  // cuts the string to the n units written, without the terminator.
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()),
                                  static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("the page does not decode as \"" + charset + "\"");
  out.resize(static_cast<size_t>(n));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Character references.

struct NamedReference {
  std::u16string_view name;
  char32_t code;
};

// The Latin-1 names, U+00A0 to U+00FF in order.
constexpr std::array<std::u16string_view, 96> kLatin1Names = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",
    u"uml",    u"copy",   u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",
    u"deg",    u"plusmn", u"sup2",   u"sup3",   u"acute",  u"micro",  u"para",   u"middot",
    u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12", u"frac34", u"iquest",
    u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",
    u"ETH",    u"Ntilde", u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",
    u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",   u"Yacute", u"THORN",  u"szlig",
    u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",  u"ccedil",
    u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide",
    u"oslash", u"ugrave", u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

// References outside the Latin-1 block, including the characters that markup reserves. The order
// does not matter here, unlike in kLatin1Names, where the index is the code.
constexpr NamedReference kOtherNames[] = {
    {u"quot", 0x22},     {u"amp", 0x26},      {u"apos", 0x27},     {u"lt", 0x3C},
    {u"gt", 0x3E},       {u"OElig", 0x152},   {u"oelig", 0x153},   {u"Scaron", 0x160},
    {u"scaron", 0x161},  {u"Yuml", 0x178},    {u"fnof", 0x192},    {u"circ", 0x2C6},
    {u"tilde", 0x2DC},   {u"ensp", 0x2002},   {u"emsp", 0x2003},   {u"thinsp", 0x2009},
    {u"zwnj", 0x200C},   {u"zwj", 0x200D},    {u"lrm", 0x200E},    {u"rlm", 0x200F},
    {u"ndash", 0x2013},  {u"mdash", 0x2014},  {u"lsquo", 0x2018},  {u"rsquo", 0x2019},
    {u"sbquo", 0x201A},  {u"ldquo", 0x201C},  {u"rdquo", 0x201D},  {u"bdquo", 0x201E},
    {u"dagger", 0x2020}, {u"Dagger", 0x2021}, {u"bull", 0x2022},   {u"hellip", 0x2026},
    {u"permil", 0x2030}, {u"prime", 0x2032},  {u"Prime", 0x2033},  {u"lsaquo", 0x2039},
    {u"rsaquo", 0x203A}, {u"oline", 0x203E},  {u"frasl", 0x2044},  {u"euro", 0x20AC},
    {u"trade", 0x2122},  {u"larr", 0x2190},   {u"uarr", 0x2191},   {u"rarr", 0x2192},
    {u"darr", 0x2193},   {u"harr", 0x2194},
};

// The code follows from the index: "eacute" is entry 73, so it gives 0xA0 + 73 = 0xE9. Case
// counts, as "Auml" and "auml" are different letters. 0 means unknown, which works because no
// listed name stands for U+0000.
char32_t LookUpName(std::u16string_view name) {
  for (size_t i = 0; i < kLatin1Names.size(); ++i)
    if (kLatin1Names[i] == name) return char32_t(0xA0 + i);
  for (const NamedReference& r : kOtherNames)
    if (r.name == name) return r.code;
  return 0;
}

// Codes from U+10000 become a surrogate pair: for U+1F600 the rest is 0xF600, whose upper bits
// 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. Expects c to be at most 0x10FFFF, which
// SoundCodePoint and the tables ensure.
void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

// A numeric reference to a code point that is no character.
char32_t SoundCodePoint(char32_t c) {
  // Zero, surrogates and values beyond Unicode become the replacement character. A lone surrogate
  // would make the UTF-16 output ill-formed.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  // The C1 range stands for the Windows-1252 characters, as browsers read it.
  if (c >= 0x80 && c <= 0x9F) {
    const std::u16string mapped = NarrowToWide(std::string(1, char(c)));
    return mapped.size() == 1 ? mapped[0] : 0xFFFD;
  }
  return c;
}

// Appends the character of the reference at h[i] ("&") to out and returns the position after
// it; a "&" that starts no known reference is kept as it is.
size_t AppendReference(std::u16string_view h, size_t i, std::u16string& out) {
  // The position returned is always greater than i, so the loops that call this cannot stall. A
  // replaced character is not read again: "&amp;lt;" gives the text "&lt;", not "<".
  size_t j = i + 1;
  if (j < h.size() && h[j] == u'#') {
    ++j;
    const bool hex = j < h.size() && (h[j] == u'x' || h[j] == u'X');
    if (hex) ++j;
    const size_t digits_start = j;
    char32_t value = 0;
    bool too_large = false;
    while (j < h.size()) {
      int digit = -1;
      if (IsAsciiDigit(h[j])) digit = h[j] - u'0';
      else if (hex && h[j] >= u'a' && h[j] <= u'f') digit = h[j] - u'a' + 10;
      else if (hex && h[j] >= u'A' && h[j] <= u'F') digit = h[j] - u'A' + 10;
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + char32_t(digit);
      // Pinning the value just above the limit keeps the next multiplication within 32 bits,
      // however many digits follow. Without it a long number could wrap around to a valid
      // character.
      if (value > 0x10FFFF) too_large = true, value = 0x110000;
      ++j;
    }
    // "&#" or "&#x" without a digit is text. Only the "&" is written here; the caller copies the
    // rest as ordinary characters.
    if (j == digits_start) {
      out += u'&';
      return i + 1;
    }
    // The semicolon is optional after a number, whereas a name below counts only with one: "&#65 "
    // gives "A ", but "&lt " stays as it is.
    if (j < h.size() && h[j] == u';') ++j;
    AppendCodePoint(out, too_large ? 0xFFFD : SoundCodePoint(value));
    return j;
  }
  while (j < h.size() && j - i <= 8 && IsAsciiAlnum(h[j])) ++j;
  // The loop above reads at most eight characters, enough for the tables' longest names, which
  // have six. A long run of letters after a "&" is thus given up early.
  if (j < h.size() && h[j] == u';') {
    if (const char32_t c = LookUpName(h.substr(i + 1, j - i - 1))) {
      AppendCodePoint(out, c);
      return j + 1;
    }
  }
  out += u'&';
  return i + 1;
}

std::u16string DecodeReferences(std::u16string_view h) {
  std::u16string out;
  out.reserve(h.size());
  for (size_t i = 0; i < h.size();) {
    if (h[i] == u'&') i = AppendReference(h, i, out);
    else out += h[i++];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Markup.

bool StartsWithIgnoringCase(std::u16string_view h, size_t i, std::u16string_view lower_prefix) {
  // Needs i <= h.size(), as the subtraction is unsigned. The prefix must be given in lower case,
  // because only the page's side is folded.
  if (h.size() - i < lower_prefix.size()) return false;
  for (size_t k = 0; k < lower_prefix.size(); ++k) {
    char16_t c = h[i + k];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != lower_prefix[k]) return false;
  }
  return true;
}

// The position of the closing tag "</name" (any case) at or after from, or npos.
size_t FindClosingTag(std::u16string_view h, size_t from, std::u16string_view lower_name) {
  // A longer name is no match: when looking for "script", "</scripts" is passed over. A name cut
  // off by the end of the page does match.
  for (size_t i = h.find(u"</", from); i != npos; i = h.find(u"</", i + 2)) {
    if (StartsWithIgnoringCase(h, i + 2, lower_name) &&
        (i + 2 + lower_name.size() >= h.size() || !IsAsciiAlnum(h[i + 2 + lower_name.size()])))
      return i;
  }
  return npos;
}

// The position after the ">" that ends the tag whose attributes start at from; quoted attribute
// values may contain ">".
size_t TagEnd(std::u16string_view h, size_t from) {
  // Holds the quote that opened the current value, or 0 outside one. In <a title="x>y"> the first
  // ">" is skipped, and in <p don't> the apostrophe opens nothing, since no "=" stands before it.
  char16_t quote = 0;
  for (size_t i = from; i < h.size(); ++i) {
    const char16_t c = h[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      // A quote starts a value only after "=" (possibly with blanks between).
      size_t k = i;
      while (k > from && h[k - 1] <= u' ') --k;
      if (k > from && h[k - 1] == u'=') quote = c;
    } else if (c == u'>') {
      return i + 1;
    }
  }
  // A tag that never ends takes the rest of the page.
  return h.size();
}

// Elements that flow within a line: their tags do not end a word.
bool IsInline(std::u16string_view name) {
  static constexpr std::u16string_view kInline[] = {
      u"a",    u"abbr", u"acronym", u"b",     u"bdi",    u"bdo",   u"big",  u"cite",
      u"code", u"data", u"del",     u"dfn",   u"em",     u"font",  u"i",    u"ins",
      u"kbd",  u"mark", u"q",       u"s",     u"samp",   u"small", u"span", u"strike",
      u"strong", u"sub", u"sup",    u"time",  u"tt",     u"u",     u"var",  u"wbr",
  };
  // Expects a lower-cased name. "br" and "img" are not in the list, so they do separate words.
  return std::find(std::begin(kInline), std::end(kInline), name) != std::end(kInline);
}

// A blank is only remembered and is written before the next visible character, which drops blanks
// at both ends: "  a \n b " gives "a b". Control characters count as blanks; the no-break space
// U+00A0 is kept.
std::u16string CollapseWhiteSpace(std::u16string_view s) {
  std::u16string out;
  bool blank = false;
  for (char16_t c : s) {
    if (c <= u' ') {
      blank = !out.empty();
    } else {
      if (blank) out += u' ';
      blank = false;
      out += c;
    }
  }
  return out;
}

}  // namespace

// A byte order mark outranks what the markup says, and a meta tag outranks the XML declaration.
// The label is returned in lower case, which the comparisons in DecodePage rely on; empty means
// nothing was declared.
std::string DeclaredCharset(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return "utf-8";
  if (bytes.substr(0, 2) == "\xFF\xFE") return "utf-16le";
  if (bytes.substr(0, 2) == "\xFE\xFF") return "utf-16be";
  std::string charset = CharsetOfMetaTags(bytes);
  if (charset.empty()) charset = CharsetOfXmlDeclaration(bytes);
  return LowerAscii(charset);
}

std::u16string DecodePage(std::string_view bytes) {
  const std::string charset = DeclaredCharset(bytes);
  // A page that declares nothing is read as UTF-8. The mark is removed so that it does not become
  // the first character of the text.
  if (charset.empty() || IsOneOf(charset, {"utf-8", "utf8", "unicode-1-1-utf-8"})) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return Utf8ToWide(bytes);
  }
  // Pages that declare Latin-1 or ASCII are read as Windows-1252, as browsers read them: the
  // typographic quotes of such pages are in the range that Latin-1 leaves to control codes.
  if (IsOneOf(charset, {"windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "latin1", "l1",
                        "iso_8859-1", "us-ascii", "ascii", "x-cp1252"}))
    return NarrowToWide(bytes);
  if (IsOneOf(charset, {"utf-16le", "utf-16be", "utf-16"}) &&
      (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    const std::string with_bom = bytes.substr(0, 2) == "\xFF\xFE" ? "utf-16le" : "utf-16be";
    // The mark has settled the byte order and is no part of the text.
    bytes.remove_prefix(2);
    return DecodeWithIcu(bytes, with_bom);
  }
  return DecodeWithIcu(bytes, charset);
}

PageText ExtractPageText(std::string_view bytes) { return ExtractPageText(DecodePage(bytes)); }

// Blanks in the running text are kept as they are; only the title is collapsed. References are
// decoded as they are met, so a "<" that comes from "&lt;" goes straight to the output and never
// opens a tag.
PageText ExtractPageText(std::u16string_view h) {
  PageText page;
  std::u16string& text = page.text;
  text.reserve(h.size());
  bool have_title = false;
  size_t i = 0;
  while (i < h.size()) {
    const char16_t c = h[i];
    if (c == u'&') {
      i = AppendReference(h, i, text);
      continue;
    }
    if (c != u'<') {
      text += c;
      ++i;
      continue;
    }
    if (h.substr(i, 4) == u"<!--") {
      const size_t end = h.find(u"-->", i + 4);
      i = end == npos ? h.size() : end + 3;
      continue;
    }
    if (i + 1 < h.size() && (h[i + 1] == u'!' || h[i + 1] == u'?')) {  // doctype, declarations
      i = TagEnd(h, i + 2);
      continue;
    }
    const bool closing = i + 1 < h.size() && h[i + 1] == u'/';
    const size_t name_start = i + 1 + (closing ? 1 : 0);
    // A tag name must start with a letter, so the "<" of "a < b", or one at the very end of the
    // page, stays in the text.
    if (name_start >= h.size() || !IsAsciiLetter(h[name_start])) {  // a "<" that is text
      text += c;
      ++i;
      continue;
    }
    size_t name_end = name_start;
    std::u16string name;
    while (name_end < h.size() && IsAsciiAlnum(h[name_end])) {
      char16_t n = h[name_end++];
      if (n >= u'A' && n <= u'Z') n = char16_t(n - u'A' + u'a');
      name += n;
    }
    i = TagEnd(h, name_end);
    // A tag closed in itself has no content, so the two branches below must not search for its
    // closing tag, which could swallow the page up to a later one.
    const bool self_closing = i >= 2 && h[i - 1] == u'>' && h[i - 2] == u'/';
    // The content is skipped unread, since a "<" in a script is no tag. The line break keeps the
    // words before and after apart.
    if (!closing && !self_closing && (name == u"script" || name == u"style")) {
      const size_t close = FindClosingTag(h, i, name);
      i = close == npos ? h.size() : TagEnd(h, close + 2 + name.size());
      text += u'\n';
      continue;
    }
    if (!closing && !self_closing && name == u"title") {
      const size_t close = FindClosingTag(h, i, name);
      // Only references are decoded in a title; tags inside it stay as text.
      const std::u16string content = DecodeReferences(h.substr(i, close == npos ? npos : close - i));
      // The first title element wins, even an empty one. The content of each title also goes into
      // the text, on lines of its own.
      if (!have_title) page.title = CollapseWhiteSpace(content);
      have_title = true;
      text += u'\n';
      text += content;
      text += u'\n';
      i = close == npos ? h.size() : TagEnd(h, close + 2 + name.size());
      continue;
    }
    // Opening and closing tags both come here: "foo<b>bar</b>" stays one word, "foobar", while
    // "foo<br>bar" is split into two lines.
    if (!IsInline(name)) text += u'\n';
  }
  return page;
}

/*
 * Lays out plain text on pages and returns them as the bytes of a PDF. MakeTextPdf has Paginate
 * wrap the heading and paragraphs into lines and spread them over pages, and PageContent turns
 * each page into drawing operators. The objects are collected in a list whose order gives their
 * numbers, then joined while the byte offset of each is noted for the cross-reference table. No
 * state is kept between calls.
 */
#include "tiny_pdf.h"

#include <cstdio>

#include "base/codepage.h"

namespace {

constexpr int kPageWidth = 595, kPageHeight = 842, kMargin = 56;
constexpr int kBodySize = 11, kBodyLeading = 14, kHeadingSize = 16, kHeadingLeading = 24;
constexpr size_t kLineWidth = 86;  // characters of Helvetica 11 pt across the text width
// (842 - 2 * 56) / 14 gives 52 lines; the last baseline then lies 51 * 14 points below the first,
// at 72, still above the margin of 56.
constexpr int kLinesPerPage = (kPageHeight - 2 * kMargin) / kBodyLeading;

// A string object of the Windows-1252 text: parentheses and backslashes escaped, bytes outside
// printable ASCII as octal escapes so that the page contents stay plain ASCII.
std::string PdfString(std::u16string_view text) {
  std::string out = "(";
  // The unsigned type keeps bytes from 0x80 up positive for the range test and the octal output:
  // 0xE9 becomes \351.
  for (unsigned char c : WideToNarrow(text)) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char octal[5];
      // Three digits in every case, so that a digit following in the text is not read as part of
      // the escape.
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += char(c);
    }
  }
  return out + ")";
}

// A text string in UTF-16BE with a byte-order mark, written in hexadecimal: the document
// information keeps every character.
std::string PdfUnicodeString(std::u16string_view text) {
  std::string out = "<FEFF";
  // A character beyond U+FFFF passes as its two surrogates, four digits each, as UTF-16 has it.
  for (char16_t c : text) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", unsigned(c));
    out += hex;
  }
  return out + ">";
}

struct Line {
  std::u16string text;
  bool heading = false;
};

// Starts with one empty page, so that a text without any lines still gives a page.
std::vector<std::vector<Line>> Paginate(const PdfText& text) {
  std::vector<std::vector<Line>> pages(1);
  int used = 0;
  // The cost is counted in body lines. A line that does not fit opens a new page, unless the
  // current one is still empty.
  auto add = [&](Line line, int cost) {
    if (used + cost > kLinesPerPage && !pages.back().empty()) {
      pages.emplace_back();
      used = 0;
      if (line.text.empty()) return;  // no blank line at the top of a page
    }
    pages.back().push_back(std::move(line));
    used += cost;
  };
  if (!text.heading.empty()) {
    // The larger type needs a shorter line: 86 * 11 / 16 gives 59 characters. A heading line costs
    // two body lines, 28 points, which covers its leading of 24.
    for (std::u16string& l : WrapParagraph(text.heading, kLineWidth * kBodySize / kHeadingSize))
      add({std::move(l), true}, 2);
    add({}, 1);
  }
  bool first = true;
  for (const std::u16string& paragraph : text.paragraphs) {
    if (!first) add({}, 1);
    first = false;
    for (std::u16string& l : WrapParagraph(paragraph, kLineWidth)) add({std::move(l), false}, 1);
  }
  return pages;
}

std::string PageContent(const std::vector<Line>& lines) {
  std::string s = "BT\n";
  // Td counts from the lower left corner, so the first baseline is at 842 - 56 = 786.
  s += std::to_string(kMargin) + " " + std::to_string(kPageHeight - kMargin) + " Td\n";
  for (const Line& line : lines) {
    const int size = line.heading ? kHeadingSize : kBodySize;
    const int leading = line.heading ? kHeadingLeading : kBodyLeading;
    s += line.heading ? "/F2 " : "/F1 ";
    // The leading is set before T* uses it, so a line's own leading is the distance to the line
    // after it.
    s += std::to_string(size) + " Tf " + std::to_string(leading) + " TL\n";
    if (!line.text.empty()) s += PdfString(line.text) + " Tj\n";
    s += "T*\n";
  }
  return s + "ET\n";
}

}  // namespace

std::vector<std::u16string> WrapParagraph(std::u16string_view paragraph, size_t width) {
  std::vector<std::u16string> lines;
  std::u16string line;
  size_t i = 0;
  while (i < paragraph.size()) {
    while (i < paragraph.size() && paragraph[i] <= u' ') ++i;
    const size_t start = i;
    while (i < paragraph.size() && paragraph[i] > u' ') ++i;
    if (start == i) break;
    const std::u16string_view word = paragraph.substr(start, i - start);
    // The 1 is the joining blank: at width 5, "ab cd ef" gives "ab cd" (2 + 1 + 2 fits) and "ef".
    // Runs of blanks and control characters count as one blank.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += u' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string MakeTextPdf(const PdfText& text) {
  const std::vector<std::vector<Line>> pages = Paginate(text);
  // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, 5 document information, then a page and its
  // content stream for every page.
  std::vector<std::string> objects;
  std::string kids;
  // Page p is object 6 + 2p and its content 7 + 2p, so two pages give the kids 6 and 8. This holds
  // only while exactly five objects are pushed before the pages.
  for (size_t p = 0; p < pages.size(); ++p) kids += (p ? " " : "") + std::to_string(6 + 2 * p) + " 0 R";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  objects.push_back("<< /Title " + PdfUnicodeString(text.title) + " /Producer (verbaluce-cd) >>");
  for (size_t p = 0; p < pages.size(); ++p) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kPageWidth) + " " +
                      std::to_string(kPageHeight) +
                      "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " +
                      std::to_string(7 + 2 * p) + " 0 R >>");
    const std::string content = PageContent(pages[p]);
    // The length counts the content with its final line feed but not the keywords around it.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }

  // The comment line of bytes above 0x7F marks the file as binary for programs that transfer it.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[21];
    // An entry must be exactly 20 bytes, since readers find entries by multiplication; the blank
    // before the line feed fills it up.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\n";
  pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

/*
 * Builds the demo disc's HTML pages as strings and its GIF pictures as indexed pixels, without
 * touching the file system. The proclamation pages and the themes overview share one table frame:
 * its markup names pictures that FramePictures draws, and the style sheet fills in the straight
 * sides. Page text is gathered in UTF-8 through HtmlEscape, and a proclamation page is converted
 * to Windows-1252 only at its end, on request. File names, picture sizes and colours are repeated
 * between markup, style sheet and drawing code, so they have to change together.
 */
#include "demo_pages.h"

#include <cmath>
#include <cstdio>

#include "app/theme_booklets.h"
#include "base/codepage.h"

namespace {

// Characters of a Windows-1252 page: Latin-1 stays as it is, everything else becomes a numeric
// reference (the page's bytes are then converted with the code page).
std::u16string ReferencesBeyondLatin1(std::u16string_view text) {
  // This runs over a finished page, after HtmlEscape, because the "&" of a reference made here
  // would otherwise be escaped again. U+2019 leaves as "&#8217;", while "è" (U+00E8) passes
  // through.
  std::u16string out;
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += c;
    } else {
      const std::string ref = "&#" + std::to_string(unsigned(c)) + ";";
      out.append(ref.begin(), ref.end());
    }
  }
  return out;
}


// A booklet file name as a relative URL: UTF-8, percent-encoded outside the unreserved set.
std::string UrlPath(std::string_view utf8) {
  std::string out;
  // The bytes are taken as unsigned so that those from 0x80 up print as two hex digits: "à" is C3
  // A0 in UTF-8 and becomes "%C3%A0". The slash is kept because it separates folders.
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~' || c == '/') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Colours are 0xRRGGBB. Frame and paper appear again in DefaultStyleSheet as #6b4e2a and #fbf5e6;
// if the two differ, the corners stand out from the sides.
constexpr std::uint32_t kFrame = 0x6B4E2A, kPaper = 0xFBF5E6, kWhite = 0xFFFFFF;

// A corner of the rounded page frame: a quarter ring around the tile's inner corner.
GifImage Corner(bool top, bool left) {
  constexpr int size = 16;
  GifImage image;
  image.width = image.height = size;
  image.palette = {kWhite, kFrame, kPaper};
  image.transparent = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double cx = left ? size : 0, cy = top ? size : 0;
      // Distances are measured from pixel centres, hence the 0.5. In the top left tile the centre
      // is (16, 16): pixel (0, 0) lies about 21.9 away and is transparent, (15, 0) about 15.5 away
      // and gets the frame colour, (15, 3) about 12.5 away and is paper.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      image.pixels.push_back(d > size ? 0 : d > size - 3 ? 1 : 2);
    }
  }
  return image;
}

// The straight part of the frame: a strip three pixels thick on the outer side.
GifImage Edge(bool top) {
  GifImage image;
  // One pixel is wide enough because the style sheet repeats the picture horizontally.
  image.width = 1;
  image.height = 16;
  image.palette = {kFrame, kPaper};
  for (int y = 0; y < 16; ++y) image.pixels.push_back((top ? y < 3 : y >= 13) ? 0 : 1);
  return image;
}

// A horizontal gradient from one colour to another, with a band of the frame colour below.
GifImage Banner(int width, int height, std::uint32_t from, std::uint32_t to) {
  GifImage image;
  image.width = width;
  image.height = height;
  // Palette entries 0 to 30 hold the gradient and entry 31 the frame colour, so shades is also the
  // index of the band.
  constexpr int shades = 31;
  for (int i = 0; i < shades; ++i) {
    auto mix = [&](int shift) {
      // Each channel is mixed by itself, in signed arithmetic so that it may also fall. From 0x4A
      // (74) to 0xE8 (232), step 15 gives 74 + 158 * 15 / 30 = 153.
      const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
      return std::uint32_t(a + (b - a) * i / (shades - 1)) << shift;
    };
    image.palette.push_back(mix(16) | mix(8) | mix(0));
  }
  image.palette.push_back(kFrame);
  // The last column reaches the last shade: with a width of 320, x = 319 gives 319 * 30 / 319 =
  // 30. The max keeps a width of 1 from dividing by zero.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels.push_back(y >= height - 3 ? shades : std::uint8_t(x * (shades - 1) / std::max(1, width - 1)));
  return image;
}

// Leaves the content cell, its row and the table open; kPageFrameBottom has to follow to close
// them.
const char* kPageFrameTop =
    "<table class=\"frame\" cellspacing=\"0\" cellpadding=\"0\">\n"
    "<tr><td><img src=\"../IMAGES/topleft.gif\" width=\"16\" height=\"16\" alt=\"\"></td>"
    "<td class=\"top\"><img src=\"../IMAGES/spacer.gif\" width=\"1\" height=\"16\" alt=\"\"></td>"
    "<td><img src=\"../IMAGES/topright.gif\" width=\"16\" height=\"16\" alt=\"\"></td></tr>\n"
    "<tr><td class=\"left\"></td><td class=\"content\">\n";
const char* kPageFrameBottom =
    "</td><td class=\"right\"></td></tr>\n"
    "<tr><td><img src=\"../IMAGES/bottomleft.gif\" width=\"16\" height=\"16\" alt=\"\"></td>"
    "<td class=\"bottom\"><img src=\"../IMAGES/spacer.gif\" width=\"1\" height=\"16\" alt=\"\"></td>"
    "<td><img src=\"../IMAGES/bottomright.gif\" width=\"16\" height=\"16\" alt=\"\"></td></tr>\n"
    "</table>\n";

}  // namespace

std::vector<std::u16string> BodyParagraphs(std::u16string_view body) {
  std::vector<std::u16string> paragraphs;
  size_t start = 0;
  // The comparison admits start == body.size(), so an empty body or one ending in a line break
  // makes a last pass over an empty line, which is dropped.
  while (start <= body.size()) {
    size_t end = body.find(u'\n', start);
    if (end == std::u16string_view::npos) end = body.size();
    std::u16string paragraph = TrimWide(body.substr(start, end - start));
    if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));
    start = end + 1;
  }
  return paragraphs;
}

std::string HtmlEscape(std::u16string_view text) {
  // Apostrophes stay as they are, so the result fits element text and double-quoted attributes but
  // not single-quoted ones.
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return WideToUtf8(out);
}

std::string ProclamationPageHtml(const ProclamationPageInput& page) {
  std::string html =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html lang=\"it\">\n<head>\n";
  html += page.windows1252 ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
                           : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
  if (!page.title.empty()) html += "<title>" + HtmlEscape(page.title) + "</title>\n";
  html += "<link rel=\"stylesheet\" type=\"text/css\" href=\"../default.css\">\n</head>\n<body>\n";
  html += kPageFrameTop;
  html += "<p class=\"number\">Comunicazione " + HtmlEscape(page.number) + "</p>\n";
  if (!page.title.empty()) html += "<h1>" + HtmlEscape(page.title) + "</h1>\n";
  for (const std::u16string& p : page.paragraphs) html += "<p>" + HtmlEscape(p) + "</p>\n";
  html += kPageFrameBottom;
  html += "</body>\n</html>\n";
  if (!page.windows1252) return html;
  // The order matters: once the references are in, only characters with the same value as their
  // Windows-1252 byte remain, so the conversion loses nothing.
  return WideToNarrow(ReferencesBeyondLatin1(Utf8ToWide(html)));
}

std::string DefaultStyleSheet() {
  // Addresses in a style sheet are resolved from its own folder, so IMAGES/ works for pages at
  // either depth. The side cells are 13 pixels plus a 3 pixel border, matching the 16 of the
  // corner pictures.
  return "/* Proclamation pages, themes overview and search help of the disc. */\n"
         "body { background: #efe6d2; color: #2b2116; font-family: \"Times New Roman\", serif;\n"
         "       font-size: 12pt; margin: 24px; }\n"
         "table.frame { width: 100%; max-width: 46em; margin: 0 auto; }\n"
         "td.top { background: url(IMAGES/topmiddle.gif) repeat-x; }\n"
         "td.bottom { background: url(IMAGES/bottommiddle.gif) repeat-x; }\n"
         "td.left { background: #fbf5e6; border-left: 3px solid #6b4e2a; width: 13px; }\n"
         "td.right { background: #fbf5e6; border-right: 3px solid #6b4e2a; width: 13px; }\n"
         "td.content { background: #fbf5e6; padding: 4px 12px; line-height: 1.45; }\n"
         "p.number { font-family: Arial, sans-serif; font-size: 10pt; color: #6b4e2a;\n"
         "           text-transform: uppercase; letter-spacing: 0.1em; }\n"
         "h1 { font-family: Arial, sans-serif; font-size: 16pt; color: #4a3419; }\n"
         "h2 { font-family: Arial, sans-serif; font-size: 13pt; color: #4a3419; margin-top: 1.4em; }\n"
         "a { color: #7b3f00; }\n"
         "ul.booklets { list-style: none; padding-left: 0; }\n"
         "ul.booklets li { margin: 0.2em 0; }\n"
         "span.booklet-number { display: inline-block; width: 3.5em; color: #6b4e2a; }\n";
}

std::string ThemesOverviewPage(const std::vector<singleBook>& booklets) {
  std::string html =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html lang=\"it\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<title>Panoramica dei temi</title>\n"
      "<link rel=\"stylesheet\" type=\"text/css\" href=\"default.css\">\n</head>\n<body>\n";
  // The overview lies beside the style sheet, not in a digit folder, so these copies lose the
  // "../" of each picture path. Each replacement removes its own match, which ends the search
  // loop.
  std::string frame_top = kPageFrameTop, frame_bottom = kPageFrameBottom;
  for (std::string* s : {&frame_top, &frame_bottom})
    for (size_t at; (at = s->find("../IMAGES/")) != std::string::npos;) s->replace(at, 3, "");
  html += frame_top;
  html += "<h1>Panoramica dei temi</h1>\n"
          "<p>I libretti tematici raccolgono le Comunicazioni su un tema. Ogni titolo apre il "
          "libretto in formato PDF.</p>\n";
  int group = -1;
  for (size_t i = 0; i < booklets.size(); ++i) {
    // The group follows from the one-based position in the list, so the order of booklets matters.
    // A heading is written whenever the group changes.
    const int g = BookletSubmenuIndex(int(i + 1));
    if (g != group) {
      if (group >= 0) html += "</ul>\n";
      group = g;
      html += "<h2>" + HtmlEscape(BookletSubmenuCaptions[size_t(g)]) + "</h2>\n<ul class=\"booklets\">\n";
    }
    const singleBook& b = booklets[i];
    // Backslashes have to become slashes before UrlPath, which would write them as %5C.
    std::string file = NarrowToUtf8(b.FileName);
    for (char& c : file)
      if (c == '\\') c = '/';
    html += "<li><span class=\"booklet-number\">" + HtmlEscape(NarrowToWide(b.Number)) +
            "</span><a href=\"../" + UrlPath(file) + "\">" + HtmlEscape(b.Title) + "</a></li>\n";
  }
  if (group >= 0) html += "</ul>\n";
  html += frame_bottom;
  html += "</body>\n</html>\n";
  return html;
}

std::string SearchHelpPage() {
  // The picture sizes given here are those that SearchPictures draws.
  return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html lang=\"it\">\n<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         "<title>La ricerca nelle Comunicazioni</title>\n"
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"../07_HTML/default.css\">\n</head>\n<body>\n"
         "<p><img src=\"Images/qz_top01.gif\" width=\"320\" height=\"40\" alt=\"\">"
         "<img src=\"Images/qz_top02.gif\" width=\"40\" height=\"40\" alt=\"\"></p>\n"
         "<h1>La ricerca nelle Comunicazioni</h1>\n"
         "<p>Scriva una o più parole nel campo &laquo;Ricerca dell&rsquo;intero testo&raquo; della "
         "finestra iniziale e prema Invio. La ricerca elenca tutte le Comunicazioni che contengono "
         "<em>tutte</em> le parole indicate.</p>\n"
         "<ul>\n"
         "<li>Le maiuscole e le minuscole non contano.</li>\n"
         "<li>Una parola viene trovata anche come parte di una parola più lunga: "
         "<em>amor</em> trova <em>amore</em> e <em>amorevole</em>.</li>\n"
         "<li>Le parole di meno di tre lettere e le parole che compaiono in quasi tutte le "
         "Comunicazioni non servono alla ricerca e vengono tralasciate.</li>\n"
         "</ul>\n"
         "<p>Nella lista dei risultati una doppia cliccata apre la Comunicazione; il pulsante "
         "&laquo;Stampare&raquo; la stampa.</p>\n"
         "</body>\n</html>\n";
}

std::vector<NamedPicture> FramePictures() {
  // One transparent pixel; the frame markup stretches it to a height of 16.
  GifImage spacer;
  spacer.palette = {kWhite};
  spacer.pixels = {0};
  spacer.transparent = 0;
  return {
      {"bottomleft.gif", Corner(false, true)}, {"bottommiddle.gif", Edge(false)},
      {"bottomright.gif", Corner(false, false)}, {"spacer.gif", spacer},
      {"topleft.gif", Corner(true, true)},     {"topmiddle.gif", Edge(true)},
      {"topright.gif", Corner(true, false)},
  };
}

std::vector<NamedPicture> SearchPictures() {
  // The second banner starts with the colour the first ends with, so side by side they read as
  // one.
  return {
      {"qz_top01.gif", Banner(320, 40, 0x4A3419, 0xE8C77A)},
      {"qz_top02.gif", Banner(40, 40, 0xE8C77A, 0xFBF5E6)},
  };
}

// The texts, pages and pictures of the demo disc: proclamation pages, the style sheet and frame
// pictures they use, the themes overview and the explanation of the search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tiny_gif.h"

class singleBook;

// The paragraphs of a proclamation's body: its lines, trimmed, empty ones left out.
std::vector<std::u16string> BodyParagraphs(std::u16string_view body);

// Text with the characters that HTML reserves written as references (& < > ").
std::string HtmlEscape(std::u16string_view text);

struct ProclamationPageInput {
  std::u16string number;
  std::u16string title;  // empty: the page has no <title>
  std::vector<std::u16string> paragraphs;
  // The page is written in Windows-1252 with a declaration of it, characters outside Latin-1
  // as numeric references; otherwise in UTF-8.
  bool windows1252 = false;
};

// The page "07_HTML\<digit>\<number>.html"; it refers to "../default.css" and "../IMAGES/".
std::string ProclamationPageHtml(const ProclamationPageInput& page);

// "07_HTML\default.css".
std::string DefaultStyleSheet();

// "07_HTML\themes_overview.html": the booklets in the six groups of the booklet menu, each
// linked to its PDF file.
std::string ThemesOverviewPage(const std::vector<singleBook>& booklets);

// "09_data\index.html": how the search works.
std::string SearchHelpPage();

// The pictures of the page frames ("07_HTML\IMAGES\...") and of the search page
// ("09_data\Images\..."), by file name.
struct NamedPicture {
  std::string file_name;
  GifImage image;
};
std::vector<NamedPicture> FramePictures();
std::vector<NamedPicture> SearchPictures();

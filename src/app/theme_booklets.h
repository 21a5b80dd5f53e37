// The catalogue of the 170 theme booklets on the disc and the model of the booklet menu that
// the start window shows: six submenus of 30 catalogue positions each (the sixth takes the
// rest), every entry captioned with the booklet's number and title.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One catalogue entry. Entries are never changed; they live until the program ends.
class singleBook {
 public:
  singleBook(std::string number, std::u16string title, std::string file_name);

  std::string Number;     // narrow: "2" to "152", or number "/" part ("70/1")
  std::u16string Title;   // as shown in the menu, typographic quotes included
  std::string FileName;   // narrow, relative to the disc root ("05_Vellaro\Theme Booklets\...")
};

// The process-wide catalogue: absent until BuildThemeBooklets has run, then the 170 entries in
// menu order; position p (counted from 1) is (*ThemeBooklets)[p - 1].
extern std::unique_ptr<const std::vector<singleBook>> ThemeBooklets;

// Creates and fills ThemeBooklets. Runs once at process start; a later call changes nothing.
void BuildThemeBooklets();

// The number of submenus of the booklet popup (mnuBoekjes1 to mnuBoekjes6).
inline constexpr int BookletSubmenuCount = 6;

// The fixed captions of mnuBoekjes1 to mnuBoekjes6. They are the design's texts and do not
// follow from the division into 30 positions a submenu.
extern const std::array<std::u16string_view, BookletSubmenuCount> BookletSubmenuCaptions;

// The submenu (0 to 5) that takes catalogue position p: 1-30 the first, 31-60 the second, ...,
// 151-9999 the sixth; above 9999 the submenu of the position before, which is the sixth.
// Positions below 1 do not occur in the catalogue; they give the first submenu.
int BookletSubmenuIndex(int position);

// The caption of a menu entry: Number + " " + Title, as Unicode text.
std::u16string BookletMenuCaption(const singleBook& book);

// One entry of the booklet menu: its caption and its tag, the catalogue position.
struct BookletMenuEntry {
  std::u16string Caption;
  int Tag = 0;
};

// The entries of the six submenus in order, from ThemeBooklets (empty submenus when the
// catalogue is absent).
std::array<std::vector<BookletMenuEntry>, BookletSubmenuCount> BookletMenuEntries();

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Where the booklet popup opens: over the lower left corner of btnThemeBooklets, 8 pixels in
// and 2 pixels up. The window's edges are screen coordinates; the button's left and top are
// relative to its parent panel.
ScreenPoint BookletPopupPoint(int window_left, int window_top, int button_left, int button_top,
                              int button_height);

// BookletMenuItemClick for the entry whose tag is position: after a verification failure it
// requests termination and opens nothing; otherwise it opens the booklet's file. A position
// outside the catalogue opens nothing.
void OpenBookletAt(int position);

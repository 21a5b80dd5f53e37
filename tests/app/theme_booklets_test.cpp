// The booklet catalogue and the model of the booklet menu.
#include <gtest/gtest.h>

#include "app/theme_booklets.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/termination.h"
#include "fixtures/disc_sandbox.h"

namespace {

// Checks the catalogue of 170 booklets, the submenus built from it, where the menu pops up and
// what a click on an entry opens. A booklet's position, counted from 1, ties these together: At
// subtracts 1 to index the catalogue, a menu entry carries the position as its Tag, and
// OpenBookletAt takes it. The position is not the booklet's number, which is text: position 1
// holds number "2" and position 170 holds "152". At makes no range check of its own, so it must be
// given 1 to 170.
const singleBook& At(int position) { return (*ThemeBooklets)[static_cast<std::size_t>(position) - 1]; }

const std::string kFolder = "05_Vellaro\\Theme Booklets\\";

TEST(ThemeBooklets, HoldsTheCatalogueInMenuOrder) {
  ASSERT_TRUE(ThemeBooklets) << "built at process start";
  ASSERT_EQ(ThemeBooklets->size(), 170u);
  // File names are Windows-1252: 0x92 right quote, 0x93/0x94 double quotes, 0x96 en dash.
  const struct {
    int position;
    std::string number;
    std::u16string title;
    // A literal is split after \x92 where the next letter is a hexadecimal digit: in "\x92"
    // "Amore" an unsplit A would join the escape.
    std::string file;  // in the booklet folder
  } cases[] = {
      {1, "2", u"DIO PARLA ANCORA OGGI", "2 DIO PARLA ANCORA OGGI.pdf"},
      {6, "7", u"L\u2019Amore \u2013 Il Comandamento pi\u00f9 sublime",
       "7 L\x92" "Amore \x96 Il Comandamento pi\xf9 sublime.pdf"},
      {13, "14", u"PERCHE\u2019 DEVO SOFFRIRE?", "14 PERCHE\x92 DEVO SOFFRIRE_.pdf"},
      {22, "23", u"I PRE-ADAMITICI L\u2018UOMO ANTECEDENTE LO SVILUPPO",
       "23 I PRE-ADAMITICI L\x91UOMO ANTECEDENTE LO SVILUPPO.pdf"},
      {46, "47", u"PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 2",
       "47 PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1.pdf"},
      {47, "48", u"PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 3",
       "48 PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1.pdf"},
      {54, "55", u"\u201cMA AVETE BEN UN PADRE!\u201d", "55 \x93MA AVETE BEN UN PADRE!\x94.pdf"},
      {67, "68", u"NESSUNO PUO\u2019 SALVARE SE\u2019 STESSO - LA REDENZIONE SOLTANTO ATTRAVERSO GESU\u2019",
       "68 NESSUNO PUO\x92 SALVARE SE\x92 STESSO - LA REDENZIONE SOLTANTO ATTRAVERSO GESU\x92 CRISTO.pdf"},
      {69, "70/1", u"IL RITORNO A DIO Parte 1", "70_1 IL RITORNO A DIO Parte 1.pdf"},
      {85, "73/4", u"Ammonimenti ed Avvertimenti", "73_4 Ammonimenti ed Avvertimenti.pdf"},
      {149, "129", u"PREVISIONI: LA LOTTA CONTRO GESU\u2019 CRISTO",
       "129 PREVISIONI LA LOTTA CONTRO GESU\x92 CRISTO.pdf"},
      {162, "142", u"DA DOVE VENGO ? - QUAL\u2019E\u2019 IL MIO COMPITO TERRENO? - DOVE VADO ?",
       "142 DA DOVE VENGO _ - QUAL\x92" "E\x92 IL MIO COMPITO TERRENO_ - DOVE VADO _.pdf"},
      {167, "149", u"Verr\u00f2 come un ladro nella notte",
       "149 PROMESSE DI GESU\x92 \x93Verr\xf2 come un ladro nella notte!\x94.pdf"},
      {170, "152", u"Gesu\u2019 Cristo", "152 Gesu\x92 Cristo.pdf"},
  };
  // The fields are compared one by one, since none can be derived from another: at position 46 the
  // title ends in Parte 2 and the file name in Parte 1, and number 70/1 is written 70_1 in its
  // file name.
  for (const auto& c : cases) {
    const singleBook& book = At(c.position);
    EXPECT_EQ(book.Number, c.number) << c.position;
    EXPECT_EQ(book.Title, c.title) << c.position;
    EXPECT_EQ(book.FileName, kFolder + c.file) << c.position;
  }
}

TEST(ThemeBooklets, EveryFileLiesInTheBookletFolder) {
  ASSERT_TRUE(ThemeBooklets);
  for (const singleBook& book : *ThemeBooklets) {
    EXPECT_EQ(book.FileName.rfind(kFolder, 0), 0u) << book.FileName;
    EXPECT_EQ(book.FileName.substr(book.FileName.size() - 4), ".pdf") << book.FileName;
    // Starts behind the folder, so only the name itself is searched. Numbers and titles do hold
    // these characters, and the file name has a substitute or nothing in their place: 73/4 becomes
    // 73_4, and PREVISIONI: loses its colon.
    EXPECT_EQ(book.FileName.find_first_of(":?/", kFolder.size()), std::string::npos) << book.FileName;
    EXPECT_FALSE(book.Title.empty());
  }
  // Absent numbers and the parts of a booklet.
  for (const singleBook& book : *ThemeBooklets)
    for (const char* absent : {"1", "146", "147", "73/2", "73/3"}) EXPECT_NE(book.Number, absent);
  // Parts take consecutive positions: 70/1 stands at 69, so 70/8 stands at 69 + 7 = 76.
  EXPECT_EQ(At(76).Number, "70/8");
  EXPECT_EQ(At(110).Number, "90/9");
}

TEST(ThemeBooklets, ASecondBuildChangesNothing) {
  const auto* before = ThemeBooklets.get();
  BuildThemeBooklets();
  // The object itself must stay, so that references taken from it before a second build remain
  // valid.
  EXPECT_EQ(ThemeBooklets.get(), before);
  EXPECT_EQ(ThemeBooklets->size(), 170u);
}

TEST(BookletMenu, SubmenuOfAPosition) {
  // Thirty positions share a submenu and the last one takes the rest: (30 - 1) / 30 is 0, (31 - 1)
  // / 30 is 1, and 9999 would give 333 but is held at 5.
  const std::pair<int, int> cases[] = {{1, 0},   {30, 0},  {31, 1},  {60, 1},   {61, 2},    {90, 2},
                                       {91, 3},  {120, 3}, {121, 4}, {150, 4},  {151, 5},   {170, 5},
                                       {9999, 5}, {10000, 5}};
  for (const auto& [position, submenu] : cases)
    EXPECT_EQ(BookletSubmenuIndex(position), submenu) << position;
}

TEST(BookletMenu, SixSubmenusWithTheirEntries) {
  const std::array<std::u16string_view, 6> captions = {
      u"Libretti tematici 1-25",   u"Libretti tematici 26-50",   u"Libretti tematici 51-75",
      u"Libretti tematici 76-100", u"Libretti tematici 100-125", u"Libretti tematici 126-"};
  EXPECT_EQ(BookletSubmenuCaptions, captions);

  const auto menus = BookletMenuEntries();
  const struct {
    std::size_t count;
    int first_tag;
    // A caption is the number, a blank and the title, so "2" and "DIO PARLA ANCORA OGGI" join into
    // the first one.
    std::u16string first, last;
  } expected[] = {
      {30, 1, u"2 DIO PARLA ANCORA OGGI", u"31 L\u2019AUTO SUPERAMENTO 1. Parte"},
      {30, 31, u"32 L\u2019AUTO SUPERAMENTO 2. Parte", u"61 DIO CORREGGE DOTTRINE ERRATE ED ERRORI 4.Parte"},
      {30, 61, u"62 DIO CORREGGE DOTTRINE ERRATE ED ERRORI 5.Parte", u"78 SULL\u2019ESSERE DI DIO"},
      {30, 91, u"79 LA CREAZIONE SPIRITUALE Primordiale - LA CADUTA DI LUCIFERO E DEGLI SPIRITI Primordiali",
       u"100 LO SVILUPPO VERSO L\u2019ALTO NELLE CREAZIONI"},
      {30, 121, u"101 GESU\u2019 CRISTO E\u2019 LA PORTA PER LA VITA", u"130 GESU\u2019 CRISTO BUSSA ALLA TUA PORTA !"},
      {20, 151, u"131 PERCHE\u2019 DIO PERMETTE QUESTO ?", u"152 Gesu\u2019 Cristo"},
  };
  for (std::size_t m = 0; m < menus.size(); ++m) {
    const auto& menu = menus[m];
    // Stops the test on a wrong count, because front() and back() of an empty menu are undefined.
    ASSERT_EQ(menu.size(), expected[m].count) << "submenu " << m;
    EXPECT_EQ(menu.front().Caption, expected[m].first) << "submenu " << m;
    EXPECT_EQ(menu.back().Caption, expected[m].last) << "submenu " << m;
    for (std::size_t i = 0; i < menu.size(); ++i)
      EXPECT_EQ(menu[i].Tag, expected[m].first_tag + static_cast<int>(i)) << "submenu " << m;
  }
  // Tag 61 + 8 = 69, the position of 70/1; the caption keeps the slash that the file name
  // replaces.
  EXPECT_EQ(menus[2][8].Caption, u"70/1 IL RITORNO A DIO Parte 1");
  EXPECT_EQ(menus[2][16].Caption,
            u"71/1 GESU\u2019 HA DETTO.... \u201cLa tua fede ti ha salvato!\u201d");
}

TEST(BookletMenu, PopupOpensOverTheLowerLeftCornerOfTheButton) {
  const ScreenPoint point = BookletPopupPoint(100, 50, 384, 280, 25);
  EXPECT_EQ(point.x, 100 + 384 + 8);
  EXPECT_EQ(point.y, 50 + 280 + 25 - 2);
}

class BookletClickTest : public AppSandbox {};

TEST_F(BookletClickTest, OpensTheBookletOfTheEntrysPosition) {
  // Only the folder is made and none of the PDF files: a launch is recorded without the file being
  // there.
  fs::create_directories(disc() / "05_Vellaro" / "Theme Booklets");
  OpenBookletAt(69);
  OpenBookletAt(47);
  OpenBookletAt(67);
  OpenBookletAt(0);    // no such position: nothing
  OpenBookletAt(171);
  const std::string folder = (disc() / "05_Vellaro" / "Theme Booklets").string();
  // Names arrive converted: the catalogue's byte 0x92 is the quote U+2019 here.
  const std::vector<Launch> expected = {
      {folder, "open", "70_1 IL RITORNO A DIO Parte 1.pdf"},
      {folder, "open", "48 PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1.pdf"},
      {folder, "open",
       "68 NESSUNO PUO\u2019 SALVARE SE\u2019 STESSO - LA REDENZIONE SOLTANTO ATTRAVERSO GESU\u2019 CRISTO.pdf"},
  };
  EXPECT_EQ(Launches(), expected);
}

TEST_F(BookletClickTest, AfterAVerificationFailureEndsTheProgramInstead) {
  CheckFailed = true;
  OpenBookletAt(1);
  // A position that does not exist leaves the list empty too, so the request to end is checked as
  // well.
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(TerminationRequested());
}

}  // namespace

// verbaluce-cd index on small hand-written discs: the exact words, number lists, titles and stop
// words, and the errors that leave earlier search files as they were.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "search/side_index.h"
#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

using Utf8Map = std::map<std::string, std::string>;

// UTF-8 on both sides lets the expected tables be plain literals and keeps the words readable when
// a comparison fails.
Utf8Map Utf8(const std::map<std::u16string, std::u16string>& wide) {
  Utf8Map out;
  for (const auto& [k, v] : wide) out.emplace(WideToUtf8(k), WideToUtf8(v));
  return out;
}

// Keeps the order of the list, so a comparison with it also checks the order in which the words
// were stored.
std::vector<std::string> Utf8(const std::vector<std::u16string>& wide) {
  std::vector<std::string> out;
  for (const auto& w : wide) out.push_back(WideToUtf8(w));
  return out;
}

// Follows the reason in the error output of a wrong call, and is missing when the input is at
// fault.
const char* const kUsage = "usage: verbaluce-cd index DISC [--stop-words FILE] [--stop-share SHARE]\n";

// Four pages that between them use what the index must handle: markup, scripts, style sheets
// and comments; named and numeric references; inline tags inside a word; apostrophes inside and
// around words; a page in Windows-1252; a page without a title; decomposed accents; a letter
// without a simple upper case; and files that are no pages.
class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path html = disc() / "07_HTML";
    // What becomes of this page: "<b>Fe</b>de" is the one word FEDE, "PERCHE’" loses its closing
    // apostrophe and "&#x2019;tra" its opening one, &nbsp; parts PACE from VERA, and the three
    // spaces in the title shrink to one. The words of the script, style sheet and comment, the
    // number 1234 and short words such as "di" stay out of the index.
    WriteFileBytes(html / "0" / "0182.html",
                   "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>L&rsquo;amore   di Dio</title>\n"
                   "<style>p { color: red; }</style>\n<script>var segreto = \"invisibile\";</script>\n"
                   "</head><body>\n<!-- commento nascosto -->\n"
                   "<p><b>Fe</b>de e carità,<br>PERCHE’ l'anima</p>\n"
                   "<p>pace&nbsp;vera 1234 ab&egrave;te &#232;co &#x2019;tra</p>\n</body></html>\n");
    // The bytes E0, 93, 94 and 92 are à, the curly quotes and the curly apostrophe in
    // Windows-1252. The literal is broken before "anima" because the hex escape would otherwise
    // swallow the a.
    WriteFileBytes(html / "0" / "0183a.html",
                   "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                   "<title>Pace</title></head><body><p>Pace e carit\xE0 \x93vera\x94 l\x92" "anima</p></body></html>");
    // No character set is declared, yet the bytes must be read as UTF-8. The e with a combining
    // accent becomes É, ß stays as it is in ßTRAßE, and the border between the two div elements
    // parts FEDE from PACE without a space.
    WriteFileBytes(html / "0" / "0200.html",
                   "<html><body><div>Fede</div><div>pace</div> perche\xCC\x81 \xC3\x9ftra\xC3\x9f" "e</body></html>");
    // FEDE occurs three times here, but the page may be listed only once under it.
    WriteFileBytes(html / "1" / "1234.html",
                   "<html><head><title>Mille</title></head><body>Fede, fede! FEDE? <i>pa</i>ce<!-- x --> ok</body></html>");
    // Not pages: another name, an upper-case suffix, a number in the wrong folder, a folder that
    // is no digit.
    WriteFileBytes(html / "0" / "readme.txt", "amore");
    WriteFileBytes(html / "0" / "0184A.html", "<p>amore</p>");
    WriteFileBytes(html / "1" / "0182.html", "<p>amore</p>");
    // Unlike the three files above, this one gets no "skipped" line: SkippedLines leaves it out.
    WriteFileBytes(html / "x" / "0300.html", "<p>amore</p>");
  }

  fs::path disc() const { return folder_.path() / "disc"; }
  fs::path data(const char* name) const { return disc() / "09_data" / name; }

  // The order counts, since the error output is compared as a whole: folder 0 before folder 1, and
  // 0184A.html before readme.txt.
  std::string SkippedLines() const {
    std::string lines;
    for (const char* p : {"07_HTML/0/0184A.html", "07_HTML/0/readme.txt", "07_HTML/1/0182.html"})
      lines += "verbaluce-cd index: skipped " + (disc() / p).string() + " (not a proclamation page)\n";
    return lines;
  }

  TempFolder folder_;
};

TEST_F(IndexTest, WritesTheWordsTitlesAndStopWordsOfThePages) {
  // A byte order mark, both kinds of line end, spaces around a word, a blank line and lower case:
  // all of it must still give AMORE, DIO and PERCHÉ.
  WriteFileBytes(folder_.path() / "stop.txt", "\xEF\xBB\xBF" "amore\r\n  Dio \n\nperché\n");
  const ProcessResult r =
      RunTool({"index", disc().string(), "--stop-words", (folder_.path() / "stop.txt").string(), "--stop-share", "0.5"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Three stop words come from the file and two from the share. FEDE is on 3 of 4 pages and PACE
  // on 4, both above 50%; CARITÀ and VERA are on 2 of 4, exactly 50%, and are not added. The last
  // line names only the added ones.
  EXPECT_EQ(r.out, "indexed 4 pages: 15 words, 3 titles, 5 stop words\n"
                   "wrote " + (disc() / "09_data" / "qz.od, qzt.od and qzs.od").string() + "\n"
                   "stop words added for being on more than 50% of the pages: FEDE PACE\n");
  EXPECT_EQ(r.err, SkippedLines());

  // Stop words remain in this list, as DIO and FEDE show. MILLE stands only in a title, so titles
  // are indexed too. The straight and the curly apostrophe make different words: L'ANIMA and
  // L’ANIMA.
  const Utf8Map words = {
      {"ABÈTE", "0182"},
      {"CARITÀ", "0182 0183a"},
      {"DIO", "0182"},
      {"FEDE", "0182 0200 1234"},
      {"L'ANIMA", "0182"},
      {"L’AMORE", "0182"},
      {"L’ANIMA", "0183a"},
      {"MILLE", "1234"},
      {"PACE", "0182 0183a 0200 1234"},
      {"PERCHE", "0182"},
      {"PERCHÉ", "0200"},
      {"TRA", "0182"},
      {"VERA", "0182 0183a"},
      {"ÈCO", "0182"},
      {"ßTRAßE", "0200"},
  };
  EXPECT_EQ(Utf8(ReadWideMapFile(data("qz.od"))), words);
  // Page 0200 has no title and therefore no entry, which makes three titles for four pages.
  const Utf8Map titles = {{"0182", "L’amore di Dio"}, {"0183a", "Pace"}, {"1234", "Mille"}};
  EXPECT_EQ(Utf8(ReadWideMapFile(data("qzt.od"))), titles);
  EXPECT_EQ(Utf8(ReadWideSetFile(data("qzs.od"))),
            (std::vector<std::string>{"AMORE", "DIO", "FEDE", "PACE", "PERCHÉ"}));
  // The side indexes of exactly this qz.od and qzt.od, which the search uses.
  for (const auto& [indexed, side_file] : {std::pair{"qz.od", "qz.idx"}, std::pair{"qzt.od", "qzt.idx"}}) {
    const std::string index = ReadFileBytes(data(indexed)), side = ReadFileBytes(data(side_file));
    // An empty result means that the side file fits the bytes of its index; otherwise the text
    // tells the difference and appears in the failure.
    EXPECT_EQ(SideIndexMismatch({reinterpret_cast<const std::uint8_t*>(index.data()), index.size()},
                                {reinterpret_cast<const std::uint8_t*>(side.data()), side.size()}),
              "")
        << side_file;
  }
}

// The share must be exceeded, not just reached: at 0.75 FEDE with 3/4 drops out, and at 1 not even
// PACE with 4/4 qualifies. The case without options pins the default to at least 0.5 and below
// 0.75.
TEST_F(IndexTest, StopShareDecidesWhichFrequentWordsAreStopWords) {
  // FEDE is on 3 of the 4 pages, PACE on all 4.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> stop_words;
  } cases[] = {
      {{}, {"FEDE", "PACE"}},
      {{"--stop-share", "0.5"}, {"FEDE", "PACE"}},
      {{"--stop-share", "0.75"}, {"PACE"}},
      {{"--stop-share", "1"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"index", disc().string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult r = RunTool(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The cases share one disc, so each run must also replace the stop words that the run before
    // it wrote.
    EXPECT_EQ(Utf8(ReadWideSetFile(data("qzs.od"))), c.stop_words) << ::testing::PrintToString(c.options);
  }
}

TEST_F(IndexTest, BadUsageIsRefusedWithItsReason) {
  const std::string d = disc().string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no disc folder given"},
      {{d, "--stop-share"}, "--stop-share needs a value"},
      {{d, "--stop-share", "0"}, "--stop-share must be a number above 0 and at most 1, not \"0\""},
      {{d, "--stop-share", "1.5"}, "--stop-share must be a number above 0 and at most 1, not \"1.5\""},
      {{d, "--stop-share", "half"}, "--stop-share must be a number above 0 and at most 1, not \"half\""},
      {{d, "--stop-words"}, "--stop-words needs a value"},
      {{d, "--verbose"}, "unknown option --verbose"},
      {{d, d}, "one disc folder only"},
  };
  for (const auto& c : cases) {
    // Puts the command's name before the arguments of the case; the first case thus runs a bare
    // "index".
    const ProcessResult r = RunTool([&] {
      std::vector<std::string> a{"index"};
      a.insert(a.end(), c.args.begin(), c.args.end());
      return a;
    }());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "verbaluce-cd index: " + c.message + "\n" + kUsage);
  }
  // One look after the loop is enough, because nothing clears the disc between the cases: a folder
  // made by any of them would still be there.
  EXPECT_FALSE(fs::exists(disc() / "09_data"));
}

TEST_F(IndexTest, UnreadableInputFailsAndKeepsTheEarlierSearchFiles) {
  // Not a real word list, so the text survives only if the tool leaves the file alone.
  WriteFileBytes(data("qz.od"), "earlier");
  const fs::path page = disc() / "07_HTML" / "0" / "0001.html";
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Runs just before its case and is not undone. The page with the unknown character set stays
    // on the disc, so a case placed after it would meet that error too.
    std::function<void()> prepare;
    std::string err;
  } cases[] = {
      {"missing disc", {(folder_.path() / "nothing").string()}, [] {},
       "verbaluce-cd index: " + (folder_.path() / "nothing").string() + ": not a folder\n"},
      {"missing stop-word file", {disc().string(), "--stop-words", (folder_.path() / "none.txt").string()}, [] {},
       "verbaluce-cd index: " + (folder_.path() / "none.txt").string() + ": No such file or directory\n"},
      {"unknown character set", {disc().string()},
       [&] { WriteFileBytes(page, "<meta charset=\"klingon\"><p>amore</p>"); },
       SkippedLines() + "verbaluce-cd index: " + page.string() + ": unknown character set \"klingon\"\n"},
  };
  for (const auto& c : cases) {
    c.prepare();
    std::vector<std::string> args{"index"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(ReadFileBytes(data("qz.od")), "earlier") << c.name;
    // Only qz.od was there before; a new qzt.od would mean that a failed run had written part of
    // its files.
    EXPECT_FALSE(fs::exists(data("qzt.od"))) << c.name;
  }
}

// Does without the IndexTest fixture, whose SetUp would write pages. The order of the cases
// matters: the first needs the folder still empty, and the second then adds 07_HTML with a file
// that is no page.
TEST(IndexDiscTest, ADiscWithoutPagesIsRefused) {
  TempFolder folder;
  const fs::path notes = folder.path() / "07_HTML" / "0" / "notes.txt";
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string err;
  } cases[] = {
      {"no 07_HTML", [] {},
       "verbaluce-cd index: " + folder.path().string() + ": no folder 07_HTML with proclamation pages\n"},
      {"no pages", [&] { WriteFileBytes(notes, "x"); },
       "verbaluce-cd index: skipped " + notes.string() + " (not a proclamation page)\n" +
           "verbaluce-cd index: " + folder.path().string() + ": no proclamation pages in 07_HTML\n"},
  };
  for (const auto& c : cases) {
    c.prepare();
    const ProcessResult r = RunTool({"index", folder.path().string()});
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

}  // namespace

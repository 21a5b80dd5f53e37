// verbaluce-cd demo: a small demo disc has every file of the disc layout, well-formed documents
// and pictures, an archive and topic table that agree with the pages, and the same bytes for the
// same seed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/theme_booklets.h"
#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "build_settings.h"
#include "fixtures/byte_damage.h"
#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

// Seed 9 gives this small corpus numbers with a suffix and proclamations without a title.
constexpr int kProclamations = 40;
// Kept as text because it goes onto the command line as it is. PagesArchiveAndTitlesAgree needs at
// least one suffixed, one untitled and one unarchived proclamation, so another seed or count can
// make that test fail.
constexpr const char* kSeed = "9";

// The 17 files that the verification digests on every start.
const char* const kImportantFiles[] = {
    "02_Contents\\Content.pdf",          "02_Contents\\Introduction.pdf",
    "07_HTML\\IMAGES\\bottomleft.gif",   "07_HTML\\IMAGES\\bottommiddle.gif",
    "07_HTML\\IMAGES\\bottomright.gif",  "07_HTML\\IMAGES\\spacer.gif",
    "07_HTML\\IMAGES\\topleft.gif",      "07_HTML\\IMAGES\\topmiddle.gif",
    "07_HTML\\IMAGES\\topright.gif",     "07_HTML\\themes_overview.html",
    "07_HTML\\default.css",              "09_data\\Images\\qz_top01.gif",
    "09_data\\Images\\qz_top02.gif",     "09_data\\qz.od",
    "09_data\\qzt.od",                   "09_data\\qzs.od",
    "09_data\\index.html",
};

// The native path of a disc-relative name, exactly as written (no matching of case).
fs::path Native(const fs::path& root, std::string_view disc_relative) {
  // The name is converted before its separators are swapped: in UTF-8 every byte of a multi-byte
  // character is 0x80 or above, so the replacement can only hit real backslashes.
  std::string utf8 = NarrowToUtf8(disc_relative);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return root / utf8;
}

// Empty pieces are kept, and the text after the last separator is always added: "a,b," split at
// "," gives "a", "b" and "", and an empty text gives one empty piece. The separator must not be
// empty, or the search would never move on.
std::vector<std::string> SplitLines(const std::string& text, const std::string& separator) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> SplitFields(const std::string& line) { return SplitLines(line, "\t"); }

// Checks the frame of a PDF file: header, end marker, and a cross-reference table whose every
// entry points at the start of its object; each stream is as long as its /Length says.
::testing::AssertionResult WellFormedPdf(const std::string& pdf) {
  // rfind with position 0 can match only at the very start, so this is a prefix test that does not
  // search the rest of the file.
  if (pdf.rfind("%PDF-1.", 0) != 0) return ::testing::AssertionFailure() << "no PDF header";
  const size_t startxref = pdf.rfind("startxref\n");
  // The order of the two conditions matters: once "startxref\n" has been found the text has at
  // least 10 characters, so pdf.size() - 6 cannot wrap below zero.
  if (startxref == std::string::npos || pdf.substr(pdf.size() - 6) != "%%EOF\n")
    return ::testing::AssertionFailure() << "no trailer";
  // "startxref\n" is 10 characters long, so the number starts right after it, and stoul stops at
  // the line break. Where no number follows it throws, which also fails the test.
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  // The seven characters compared are the keyword and the first object number, 0. The table must
  // therefore be one section that starts at object 0, and the entry count follows directly.
  if (pdf.compare(xref, 7, "xref\n0 ") != 0) return ::testing::AssertionFailure() << "startxref is off";
  const size_t count = std::stoul(pdf.substr(xref + 7));
  // Moves past the line with the count to entry 0. From here each entry is exactly 20 bytes: ten
  // digits, a space, five digits, a space, a letter, a space and a line break.
  size_t entry = pdf.find('\n', xref + 7) + 1;
  if (pdf.compare(entry, 20, "0000000000 65535 f \n") != 0) return ::testing::AssertionFailure() << "entry 0";
  // Entry 0 heads the list of free objects and was compared above, so the walk starts at 1. With a
  // count of 3 it checks objects 1 and 2.
  for (size_t i = 1; i < count; ++i) {
    entry += 20;
    const size_t offset = std::stoul(pdf.substr(entry, 10));
    const std::string head = std::to_string(i) + " 0 obj\n";
    // The ten characters after the offset must say generation 0 and in use. The offset must lead
    // exactly to "N 0 obj", so an offset wrong by one byte is already a failure.
    if (pdf.compare(entry + 10, 10, " 00000 n \n") != 0 || pdf.compare(offset, head.size(), head) != 0)
      return ::testing::AssertionFailure() << "object " << i << " is not where the table says";
    const size_t end = pdf.find("endobj", offset);
    const size_t length_at = pdf.find("/Length ", offset);
    // A /Length beyond this object's endobj belongs to a later object. When none follows at all,
    // npos is larger than every position, so objects without a stream are skipped either way.
    if (length_at < end) {
      const size_t length = std::stoul(pdf.substr(length_at + 8));
      // The search starts at /Length and so finds the opening keyword of this object's own stream.
      // The 7 added is the length of "stream\n", which puts data on the first byte of the stream.
      const size_t data = pdf.find("stream\n", length_at) + 7;
      // The keyword must follow the counted bytes directly, so a line break written before
      // endstream has to be included in /Length.
      if (pdf.compare(data + length, 9, "endstream") != 0)
        return ::testing::AssertionFailure() << "stream of object " << i << " is not /Length long";
    }
  }
  // The trailer must repeat the count of the table, entry 0 included, and name object 1 as the
  // root.
  if (pdf.find("trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R") == std::string::npos)
    return ::testing::AssertionFailure() << "trailer size";
  return ::testing::AssertionSuccess();
}

// Decodes a GIF file far enough to know that its picture data give exactly width x height
// pixels inside the palette.
::testing::AssertionResult DecodableGif(const std::string& gif) {
  // at() throws past the end, so a truncated picture ends the test with an exception instead of
  // reading foreign memory. The cast keeps bytes from 0x80 up from turning negative where char is
  // signed.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(gif.at(i)); };
  if (gif.rfind("GIF89a", 0) != 0) return ::testing::AssertionFailure() << "no GIF header";
  // Both sizes are stored low byte first: the bytes 0x2C 0x01 give 0x2C + 256 = 300.
  const unsigned width = byte(6) | byte(7) << 8, height = byte(8) | byte(9) << 8;
  // The low three bits hold the exponent less one: 0 stands for 2 colours, 1 for 4 and 7 for 256.
  const unsigned colours = 2u << (byte(10) & 7);
  // The header takes 6 bytes and the screen descriptor 7. A global palette follows only when the
  // top bit of the flags is set, with 3 bytes per colour: 4 colours move the position to 13 + 12 =
  // 25.
  size_t pos = 13 + ((byte(10) & 0x80) ? 3 * colours : 0);
  // Skips the introducer and the label, then sub-blocks that each start with their own length. A
  // length of 0 ends the list, and the last step goes past that zero to the next block.
  while (byte(pos) == 0x21) {  // extensions
    pos += 2;
    while (byte(pos)) pos += byte(pos) + 1;
    ++pos;
  }
  if (byte(pos) != 0x2C) return ::testing::AssertionFailure() << "no image descriptor";
  // The descriptor is 10 bytes with its separator. The minimum code size is read right behind it,
  // so the picture must use the global palette and carry none of its own.
  pos += 10;
  const unsigned min_size = byte(pos++);
  std::string data;
  // The sub-blocks are joined before decoding because a code may begin in one block and end in the
  // next. The loop stops on the zero length, with pos still on it.
  while (byte(pos)) {
    data += gif.substr(pos + 1, byte(pos));
    pos += byte(pos) + 1;
  }
  // The trailer must come directly after the terminating zero, so a second picture or a later
  // extension is refused.
  if (byte(pos + 1) != 0x3B) return ::testing::AssertionFailure() << "no trailer";

  // The two special codes follow the colour codes. With a minimum size of 2 the colours are 0 to
  // 3, clear is 4, end is 5, the first free code is 6, and codes start 3 bits wide.
  const unsigned clear = 1u << min_size, end = clear + 1;
  std::vector<std::string> table;
  // The table index is the code itself. The entries at clear and end only hold those two places,
  // as both codes are dealt with before any lookup, so that the first string learned lands on
  // clear + 2.
  auto reset = [&] {
    table.clear();
    for (unsigned i = 0; i < clear + 2; ++i) table.push_back(std::string(1, char(i)));
  };
  reset();
  // bit counts from the start of the joined data and is never set back, not even by a clear code,
  // because codes are packed without gaps.
  unsigned width_bits = min_size + 1, bit = 0;
  std::string pixels, previous;
  for (;;) {
    // Checked before the bits are read, so data that run out without an end code give a failure
    // and not a read past the buffer.
    if (bit + width_bits > data.size() * 8) return ::testing::AssertionFailure() << "no end code";
    unsigned code = 0;
    // Codes are packed from the lowest bit up. A 3-bit code at bit 6 takes bits 6 and 7 of the
    // first byte as its two low bits and bit 0 of the second byte as its high bit.
    for (unsigned k = 0; k < width_bits; ++k, ++bit)
      code |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1u) << k;
    if (code == clear) {
      reset();
      width_bits = min_size + 1;
      // With no previous string, the first code after a clear adds nothing to the table, and a
      // code that is not in the table yet is refused.
      previous.clear();
      continue;
    }
    if (code == end) break;
    std::string entry;
    // A code equal to the table size names the string that is only being added in this step. It
    // must then be the previous string plus its own first pixel: after "1", with 6 entries in the
    // table, code 6 means "11". Anything higher is damage.
    if (code < table.size()) entry = table[code];
    else if (code == table.size() && !previous.empty()) entry = previous + previous[0];
    else return ::testing::AssertionFailure() << "bad code " << code;
    // The new string is the previous one plus the first pixel of the current one, so it can be
    // built only after the current code is resolved.
    if (!previous.empty()) table.push_back(previous + entry[0]);
    // Codes grow by one bit as soon as the table fills the present width: at 8 entries 3 bits
    // become 4. They stop at 12 bits, so strings added beyond 4096 entries can no longer be named
    // by a code.
    if (table.size() == (1u << width_bits) && width_bits < 12) ++width_bits;
    pixels += entry;
    previous = entry;
  }
  // Too few pixels and too many both fail, so the data must cover the screen size from the header
  // exactly.
  if (pixels.size() != size_t(width) * height)
    return ::testing::AssertionFailure() << pixels.size() << " pixels for " << width << "x" << height;
  // A decoded value is an index into the palette, so with 4 colours only 0 to 3 are allowed.
  for (char p : pixels)
    if (static_cast<unsigned char>(p) >= colours) return ::testing::AssertionFailure() << "pixel outside the palette";
  return ::testing::AssertionSuccess();
}

// Reads the whole archive into memory, keyed by entry name. The map keeps the first of two entries
// with the same name, so its size counts distinct names.
std::map<std::string, std::string> ArchiveEntries(const fs::path& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error("cannot open " + path.string());
  std::map<std::string, std::string> entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, zip_uint64_t(i), 0, &st);
    // The buffer gets the uncompressed size from the entry's record, so a single read can take the
    // whole entry.
    std::string bytes(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    zip_fread(file, bytes.data(), st.size);
    zip_fclose(file);
    // st.name points into memory of the open archive. The map copies it into its key here, before
    // zip_close releases it.
    entries.emplace(st.name, std::move(bytes));
  }
  zip_close(archive);
  return entries;
}

// Every file under root by its path relative to it, with its bytes.
std::map<std::string, std::string> AllFiles(const fs::path& root) {
  // Only regular files are listed, so comparing two discs through this map covers paths and
  // contents but not empty folders or permissions.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.emplace(fs::relative(entry.path(), root).string(), ReadFileBytes(entry.path()));
  return files;
}

// One demo disc is made for the whole suite and shared by its tests. The tests that damage a disc
// therefore work on a copy, since a change to the shared one would reach whichever tests run
// later.
class DemoDiscTest : public ::testing::Test {
 protected:
  // The folder must be set before the tool runs, because Disc() reads it. The outcome is only
  // stored here; SetUp judges it for each test.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    result_ = new ProcessResult(
        RunTool({"demo", Disc().string(), "--proclamations", std::to_string(kProclamations), "--seed", kSeed}));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete folder_;
  }
  // A fatal failure in SetUp keeps the test body from running, so when the demo could not be made
  // each test reports the tool's own error and not a string of missing files.
  void SetUp() override {
    ASSERT_EQ(result_->exit_code, 0) << result_->err;
  }

  static fs::path Disc() { return folder_->path() / "disc"; }
  static fs::path At(std::string_view disc_relative) { return Native(Disc(), disc_relative); }

  // The proclamation numbers of the pages, ascending.
  static std::vector<std::string> PageNumbers() {
    std::vector<std::string> numbers;
    // Pages lie in folders named by a single character, as in 07_HTML/0/0005.html. The length test
    // on the parent folder leaves out themes_overview.html, which lies directly in 07_HTML.
    for (const auto& entry : fs::recursive_directory_iterator(Disc() / "07_HTML"))
      if (entry.path().extension() == ".html" && entry.path().parent_path().filename().string().size() == 1)
        numbers.push_back(entry.path().stem().string());
    // Directory iteration has no defined order, and TopicTableDescribesTheBooklets runs a binary
    // search on this list, so it has to be sorted.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // Static because GoogleTest builds a new fixture object for each test. Both pointers are valid
  // only between SetUpTestSuite and TearDownTestSuite.
  static TempFolder* folder_;
  static ProcessResult* result_;
};

TempFolder* DemoDiscTest::folder_ = nullptr;
ProcessResult* DemoDiscTest::result_ = nullptr;

TEST_F(DemoDiscTest, HoldsEveryFileOfTheDiscLayout) {
  for (const char* name : kImportantFiles) EXPECT_TRUE(fs::is_regular_file(At(name))) << name;
  for (std::string_view name : {sContentPdf, sIntroductionPdf, sOrderFormPdf, sAcrobatInstaller,
                                std::string_view("05_Vellaro\\data.zip"), std::string_view("07_HTML\\themen.tab"),
                                std::string_view("registry.sig"), std::string_view("keyspace.pub")})
    EXPECT_TRUE(fs::is_regular_file(At(name))) << name;
  EXPECT_TRUE(fs::is_regular_file(At(std::string(sCollectionFolder) + "\\" + std::string(sAllProclamationsPdf))));
  // The demo has no installation program: the start window then shows no button for it.
  EXPECT_FALSE(fs::exists(At("setup.exe")));

  // Fatal, because the lines below dereference it.
  ASSERT_TRUE(ThemeBooklets);
  ASSERT_EQ(ThemeBooklets->size(), 170u);
  size_t booklet_files = 0;
  // The count and the lookup of each catalogue name work together: the lookup finds a missing
  // booklet, the count a surplus one.
  for (const auto& entry : fs::directory_iterator(At(sBookletFolder))) booklet_files += entry.is_regular_file();
  EXPECT_EQ(booklet_files, 170u);
  for (const singleBook& b : *ThemeBooklets) EXPECT_TRUE(fs::is_regular_file(At(b.FileName))) << NarrowToUtf8(b.FileName);
  // Typographic quotes of the catalogue come out as the same characters in the file name.
  EXPECT_TRUE(fs::is_regular_file(Disc() / "05_Vellaro" / "Theme Booklets" /
                                  "149 PROMESSE DI GESU’ “Verrò come un ladro nella notte!”.pdf"));

  EXPECT_EQ(ReadFileBytes(At("autorun.inf")),
            "[autorun]\r\nopen=verbaluce-autorun.exe\r\nicon=verbaluce-autorun.exe,0\r\nlabel=Verbaluce\r\n");
  struct stat st {};
  ASSERT_EQ(stat(At("autorun").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds. The script must be executable for
  // everyone, because it is started directly.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(ReadFileBytes(At("autorun")).rfind("#!/bin/sh\n", 0), 0u);
  // Without --with-program the disc carries no program of its own.
  EXPECT_FALSE(fs::exists(At("linux")));
  EXPECT_FALSE(fs::exists(At("verbaluce-autorun.exe")));
}

// Works the figures out again from the finished disc and compares the whole report line, so a
// counter in the tool that drifts from what was written shows up.
TEST_F(DemoDiscTest, ReportsWhatItWrote) {
  size_t files = 0;
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Disc()))
    if (entry.is_regular_file()) ++files, bytes += entry.file_size();
  const auto titles = ReadWideMapFile(At("09_data\\qzt.od"));
  const auto archive = ArchiveEntries(At("05_Vellaro\\data.zip"));
  const size_t pages = PageNumbers().size();
  // Titles and archive entries exist only for some pages, so the differences give the counts: 40
  // pages with 37 titles would read "3 without a title". This relies on no title or entry lacking
  // its page.
  EXPECT_EQ(result_->out, "demo disc " + Disc().string() + ": " + std::to_string(pages) + " proclamations (" +
                              std::to_string(pages - titles.size()) + " without a title, " +
                              std::to_string(pages - archive.size()) + " not in the archive), 170 booklets, " +
                              std::to_string(files) + " files, " + std::to_string(bytes) + " bytes\n");
  EXPECT_EQ(pages, size_t(kProclamations));
}

TEST_F(DemoDiscTest, PagesArchiveAndTitlesAgree) {
  const std::vector<std::string> numbers = PageNumbers();
  const auto titles = ReadWideMapFile(At("09_data\\qzt.od"));
  const auto archive = ArchiveEntries(At("05_Vellaro\\data.zip"));
  // regex_match must cover the whole name: four digits and at most one letter, a or b. "0012" and
  // "0012b" pass, "12" and "0012c" do not.
  const std::regex number_form("[0-9]{4}[ab]?");
  size_t suffixed = 0, untitled = 0, missing = 0;
  for (const std::string& n : numbers) {
    EXPECT_TRUE(std::regex_match(n, number_form)) << n;
    // PageNumbers accepts a page from any one-character folder. This check adds that the folder is
    // the first digit of the page's own number.
    EXPECT_TRUE(fs::is_regular_file(At("07_HTML\\" + n.substr(0, 1) + "\\" + n + ".html"))) << n;
    suffixed += n.size() == 5;
    const auto title = titles.find(Utf8ToWide(n));
    const std::string page = ReadFileBytes(At("07_HTML\\" + n.substr(0, 1) + "\\" + n + ".html"));
    if (title == titles.end()) {
      ++untitled;
      EXPECT_EQ(page.find("<title>"), std::string::npos) << n;
    }
    // Entries of the archive are named by the bare number, without an extension.
    const auto entry = archive.find(n);
    if (entry == archive.end()) {
      ++missing;
      continue;
    }
    EXPECT_TRUE(WellFormedPdf(entry->second)) << n;
  }
  // Each page was either found in the archive or counted as missing. With 40 pages, 38 found and 2
  // missing the sum fits; an entry without a page would make it 41.
  EXPECT_EQ(archive.size() + missing, numbers.size()) << "entries that have no page";
  // These three keep the test from passing on a corpus that has none of the special cases, where
  // the branches above would never run.
  EXPECT_GT(suffixed, 0u);
  EXPECT_GT(untitled, 0u);
  EXPECT_GT(missing, 0u);
}

TEST_F(DemoDiscTest, DocumentsAndPicturesAreWellFormed) {
  for (std::string_view name : {sContentPdf, sIntroductionPdf, sOrderFormPdf})
    EXPECT_TRUE(WellFormedPdf(ReadFileBytes(At(name)))) << name;
  EXPECT_TRUE(WellFormedPdf(ReadFileBytes(At("05_Vellaro\\All Proclamations.pdf"))));
  for (const singleBook& b : *ThemeBooklets) EXPECT_TRUE(WellFormedPdf(ReadFileBytes(At(b.FileName)))) << b.Number;
  for (const char* name : kImportantFiles) {
    // The backslashes are ordinary characters in a path here, but the extension is still taken
    // from the last dot, so the filter works on the disc's own names.
    if (fs::path(name).extension() != ".gif") continue;
    EXPECT_TRUE(DecodableGif(ReadFileBytes(At(name)))) << name;
  }
}

TEST_F(DemoDiscTest, TopicTableDescribesTheBooklets) {
  const std::string table = ReadFileBytes(At("07_HTML\\themen.tab"));
  EXPECT_NE(table.substr(0, 3), "\xEF\xBB\xBF");
  // SplitLines keeps a trailing empty piece, so exactly 170 lines also means that no line break
  // follows the last one.
  const std::vector<std::string> lines = SplitLines(table, "\r\n");
  ASSERT_EQ(lines.size(), 170u);
  const std::vector<std::string> numbers = PageNumbers();
  std::string previous_key;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitFields(lines[i]);
    ASSERT_EQ(fields.size(), 4u) << lines[i];
    // The keys are compared as text and must strictly increase, which rules out duplicates as
    // well. The first is compared with the empty string and so must not be empty.
    EXPECT_GT(fields[0], previous_key) << "keys follow the catalogue";
    previous_key = fields[0];
    EXPECT_EQ(fields[1], WideToUtf8((*ThemeBooklets)[i].Title));
    EXPECT_FALSE(fields[2].empty());
    // An empty list would split into one empty piece, which is not a page number, so each topic
    // has to name at least one existing page.
    for (const std::string& n : SplitLines(fields[3], " "))
      EXPECT_TRUE(std::binary_search(numbers.begin(), numbers.end(), n)) << "topic " << fields[0] << ": " << n;
  }
  // The 69th line carries the key 070/1, so a key is not simply the position of its line.
  EXPECT_EQ(SplitFields(lines[68])[0], "070/1");
}

TEST_F(DemoDiscTest, TheSameSeedGivesTheSameDisc) {
  // The second disc lies under another path and folder name, so the comparison also fails if the
  // place of the disc finds its way into a file.
  TempFolder other;
  ProcessResult r = RunTool({"demo", (other.path() / "same").string(), "--proclamations",
                             std::to_string(kProclamations), "--seed", kSeed});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::string> first = AllFiles(Disc()), second = AllFiles(other.path() / "same");
  // The signature's padding is random.
  EXPECT_NE(first["registry.sig"], "");
  // The lookup above uses operator[], which yields an empty string for a missing file, so it has
  // already shown that the signature exists and is not empty. Only then may it leave the
  // comparison.
  first.erase("registry.sig");
  second.erase("registry.sig");
  EXPECT_TRUE(first == second);

  // The counter-check: without it, a tool that ignored the seed would pass the comparison above.
  r = RunTool({"demo", (other.path() / "seed10").string(), "--proclamations", std::to_string(kProclamations),
               "--seed", "10"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::string> third = AllFiles(other.path() / "seed10");
  third.erase("registry.sig");
  EXPECT_TRUE(first != third);
}

TEST_F(DemoDiscTest, MakesAnIsoImageWithLongJolietNames) {
  if (RunProcess("xorriso", {"-version"}).exit_code != 0) GTEST_SKIP() << "xorriso is not installed";
  TempFolder folder;
  const fs::path image = folder.path() / "demo.iso";
  const ProcessResult r = RunTool({"iso", Disc().string(), image.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "wrote " + image.string() + " (" + std::to_string(fs::file_size(image)) + " bytes)\n");
  // No partial file may remain beside the finished image.
  EXPECT_FALSE(fs::exists(fs::path(image).concat(".part")));
  // The longest booklet name, read from the Joliet tree (without Rock Ridge) and from Rock Ridge.
  const std::string longest =
      "79 LA CREAZIONE SPIRITUALE Primordiale - LA CADUTA DI LUCIFERO E DEGLI SPIRITI Primordiali.pdf";
  // The empty list leaves xorriso at its default reading. The name looked for has 94 characters,
  // more than the 64 that plain Joliet allows, so the first reading finds it only if the image was
  // made with longer Joliet names.
  for (const std::vector<std::string>& reading : {std::vector<std::string>{"-read_fs", "norock", "-joliet", "on"},
                                                 std::vector<std::string>{}}) {
    // xorriso carries out its arguments in order, so the choice of the tree has to stand before
    // -indev, which loads the image.
    std::vector<std::string> args = reading;
    for (const char* a : {"-indev", image.c_str(), "-find", "/05_Vellaro/Theme Booklets", "-name", "79 *"})
      args.emplace_back(a);
    const ProcessResult found = RunProcess("xorriso", args);
    EXPECT_EQ(found.out, "'/05_Vellaro/Theme Booklets/" + longest + "'\n") << found.err;
  }
  // The first ten characters of the listing are the file type and the permissions. What counts is
  // that the execute bits reach the image, as the script could not be started from it otherwise.
  const ProcessResult listing = RunProcess("xorriso", {"-indev", image.string(), "-lsl", "/autorun"});
  EXPECT_EQ(listing.out.substr(0, 10), "-r-xr-xr-x") << listing.out;
}

TEST_F(DemoDiscTest, PassesTheVerificationAndFindsAWordOfAPage) {
  for (const char* mode : {"", "--full"}) {
    std::vector<std::string> args{"verify"};
    // The empty mode stands for a plain verify and is left out, because an empty string would be
    // passed on as an argument of its own.
    if (*mode) args.push_back(mode);
    args.push_back(Disc().string());
    const ProcessResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 0) << mode << r.err;
    EXPECT_TRUE(r.out.ends_with("\nverification passed\n")) << mode << r.out;
  }

  // The longest plain word of the first paragraph of a page that has a title.
  const auto titles = ReadWideMapFile(At("09_data\\qzt.od"));
  const auto stop_words = ReadWideSetFile(At("09_data\\qzs.od"));
  // Takes the fourth title in the order of the map, so the disc needs at least four pages with a
  // title.
  const std::string number = WideToUtf8(std::next(titles.begin(), 3)->first);
  const std::string page = ReadFileBytes(At("07_HTML\\" + number.substr(0, 1) + "\\" + number + ".html"));
  // Starts behind the heading, so the word comes from the text and not from the title. The 3 added
  // is the length of "<p>".
  const size_t paragraph = page.find("<p>", page.find("<h1>")) + 3;
  std::string word;
  std::istringstream words(page.substr(paragraph, page.find("</p>", paragraph) - paragraph));
  for (std::string w; words >> w;) {
    // Words are split at white space only, so one with a comma, a capital or an accent still holds
    // that character and is passed over here.
    const bool plain = std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::u16string upper(w.begin(), w.end());
    // The stop words are stored in capitals. The shift gives a sensible result only for a to z,
    // which is enough because the condition below asks for plain first.
    for (char16_t& c : upper) c = char16_t(c - u'a' + u'A');
    if (plain && w.size() > word.size() && std::find(stop_words.begin(), stop_words.end(), upper) == stop_words.end())
      word = w;
  }
  // Also catches the case that no word qualified, which would leave the string empty.
  ASSERT_GE(word.size(), 3u) << page;
  const ProcessResult r = RunTool({"search", Disc().string(), word});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The line break put in front lets the first line of output match like any other, and the breaks
  // on both sides make the number and title fill a whole line.
  EXPECT_NE(("\n" + r.out).find("\n" + number + " " + WideToUtf8(titles.at(Utf8ToWide(number))) + "\n"),
            std::string::npos)
      << word << ":\n" << r.out;
}

TEST_F(DemoDiscTest, AChangedDiscFailsTheVerificationWithItsReason) {
  // Declared before the table because the third case captures it by reference. The key file in it
  // comes from keygen, so that case tests a well-formed key that the disc was not signed with.
  TempFolder keys;
  ASSERT_EQ(RunTool({"keygen", (keys.path() / "other").string()}).exit_code, 0);
  const struct {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string verdict;
  } cases[] = {
      {"one changed byte in an important file",
       [](const fs::path& disc) { test_fixtures::FlipFileByte(disc / "07_HTML" / "default.css", 5); },
       "verification failed: Datei 07_HTML\\default.css: Überprüfung fehlgeschlagen!"},
      {"a deleted registered file", [](const fs::path& disc) { fs::remove(disc / "07_HTML" / "0" / "0005.html"); },
       "verification failed: Missing File | 07_HTML\\0\\0005.html"},
      {"the key file of another key",
       [&](const fs::path& disc) {
         fs::copy_file(keys.path() / "other" / "keyspace.pub", disc / "keyspace.pub",
                       fs::copy_options::overwrite_existing);
       },
       "verification failed: Error while decrypting | Untrusted signing key"},
  };
  // Each case gets a fresh copy, so a verdict can come only from its own change.
  for (const auto& c : cases) {
    TempFolder copy;
    const fs::path disc = copy.path() / "disc";
    fs::copy(Disc(), disc, fs::copy_options::recursive);
    c.change(disc);
    const ProcessResult r = RunTool({"verify", disc.string()});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    // Only the last line is compared, whole and with its line breaks. Lines logged before it may
    // differ.
    EXPECT_TRUE(r.out.ends_with("\n" + c.verdict + "\n")) << c.name << ":\n" << r.out;
  }
}

// The searches the README suggests for a first look find pages of the default demo disc, and
// none of their words is so common that it became a stop word.
TEST(DemoSearchesTest, TheReadmesSearchesFindSomePages) {
  const std::string readme = ReadFileBytes(fs::path(VERBALUCE_TEST_SOURCE_DIR) / "README.md");
  TempFolder folder;
  const fs::path disc = folder.path() / "disc";
  // No count and no seed are given, because the searches have to work on the disc that the tool
  // makes by default.
  const ProcessResult made = RunTool({"demo", disc.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // This number is not read from the disc. It has to follow the tool's default count, or the upper
  // limit below loses its meaning.
  const size_t pages = 300;
  const auto stop_words = ReadWideSetFile(Native(disc, "09_data\\qzs.od"));
  for (const char16_t* word : {u"AMORE", u"PACE", u"LUCE", u"VITA", u"ETERNA"})
    EXPECT_EQ(std::count(stop_words.begin(), stop_words.end(), word), 0) << WideToUtf8(word) << " is a stop word";
  for (const std::vector<std::string>& query : std::vector<std::vector<std::string>>{{"amore"}, {"pace", "luce"}, {"vita", "eterna"}}) {
    std::string text;
    // Joins the words with single spaces: "pace" and "luce" become "pace luce", the form looked
    // for between backticks in the README.
    for (const std::string& word : query) text += (text.empty() ? "" : " ") + word;
    SCOPED_TRACE(text);
    EXPECT_NE(readme.find("`" + text + "`"), std::string::npos) << "the README does not suggest it";
    std::vector<std::string> args{"search", disc.string()};
    args.insert(args.end(), query.begin(), query.end());
    const ProcessResult r = RunTool(args);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // Takes one line of output as one page found. The limits below then allow from 10 to 149 hits,
    // so a query must be neither rare nor found on half of the pages.
    const size_t hits = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
    EXPECT_GE(hits, 10u) << r.out;
    EXPECT_LT(hits, pages / 2) << r.out;
  }
}

// The names that the verification logs come from the disc: an escape sequence or a line break
// in a file name shows escaped, so that each report stays one line that cannot act on the
// terminal.
TEST_F(DemoDiscTest, VerifyLinesShowTheNamesOfTheDiscEscaped) {
  TempFolder copy;
  const fs::path disc = copy.path() / "disc";
  fs::copy(Disc(), disc, fs::copy_options::recursive);
  const fs::path odd = disc / "07_HTML" / "a\x1B[31m\nb\x7F";
  WriteFileBytes(odd, "x");
  // sign refuses such a name, and its line shows it escaped too.
  const ProcessResult refused = RunTool({"sign", disc.string(), "--key", std::string(build_settings::DemoPrivateKeyPath)});
  EXPECT_EQ(refused.exit_code, 1);
  // Only the first line is compared. Without any line break, find gives npos, the sum wraps to 0
  // and the comparison is with an empty string, which fails as it should.
  EXPECT_EQ(refused.err.substr(0, refused.err.find('\n') + 1),
            "verbaluce-cd sign: refused name: 07_HTML/a\\u001b[31m\\nb\\u007f: holds the control character U+001B, "
            "which Windows does not allow in a name\n");
  const ProcessResult r = RunTool({"verify", "--full", disc.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.ends_with("\nlog Unlisted File | 07_HTML\\a\\u001b[31m\\nb\\u007f\n"
                              "unlisted 07_HTML\\a\\u001b[31m\\nb\\u007f\n"
                              "verification failed: Unlisted File | 07_HTML\\a\\u001b[31m\\nb\\u007f\n"))
      << r.out;
}

TEST(DemoProgramTest, TheAutorunScriptStartsTheProgramOnTheDiscFromTheDiscRoot) {
  TempFolder folder;
  const fs::path program = folder.path() / "program";
  // The program prints its working folder and arguments, and a note on standard error, so one run
  // shows what the script hands over and what it passes back.
  WriteFileBytes(program, "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$*\"\necho 'a note' >&2\n");
  const fs::path disc = folder.path() / "disc";
  const ProcessResult demo =
      RunTool({"demo", disc.string(), "--proclamations", "3", "--with-program", program.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  // A script is no image to strip: it is copied as it is.
  EXPECT_EQ(ReadFileBytes(disc / "linux" / "verbaluce-autorun"), ReadFileBytes(program));
  EXPECT_EQ(fs::status(disc / "linux" / "verbaluce-autorun").permissions() & fs::perms::all, fs::perms(0755));
  ProcessOptions options;
  // The script is started from outside the disc. The disc path in the output therefore shows that
  // the script itself changes to the disc's root.
  options.working_directory = folder.path();
  const ProcessResult r = RunProcess((disc / "autorun").string(), {"a", "b"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, disc.string() + "|a b\n");
  EXPECT_EQ(r.err, "a note\n");  // passed on; no window for a program that ran
  // The program is a registered file of the disc like every other.
  EXPECT_EQ(RunTool({"verify", "--full", disc.string()}).exit_code, 0);
}

// A program that cannot start: the autorun script tells the reason on standard error and in the
// first window the desktop has a way to show (stand-ins of the dialog programs record what they
// are asked to show; one that fails, as without a display, gives way to the next).
TEST(DemoProgramTest, TheAutorunScriptTellsWhyTheProgramCannotStart) {
  TempFolder folder;
  const std::string loader_error =
      "./linux/verbaluce-autorun: error while loading shared libraries: libicuuc.so.72: cannot open shared "
      "object file: No such file or directory";
  const fs::path program = folder.path() / "program";
  // Imitates a program whose shared library is missing: the loader's message on standard error and
  // exit status 127, without needing a broken binary.
  WriteFileBytes(program, "#!/bin/sh\necho '" + loader_error + "' >&2\nexit 127\n");
  const fs::path disc = folder.path() / "disc";
  ASSERT_EQ(RunTool({"demo", disc.string(), "--proclamations", "3", "--with-program", program.string()}).exit_code, 0);
  // The few programs the script uses, and nothing else of the system's.
  const fs::path tools = folder.path() / "tools";
  fs::create_directories(tools);
  for (const char* tool : {"dirname", "mktemp", "cat", "grep", "tail", "rm"}) {
    // The name is handed over as $0 and so needs no quoting inside the command. The shell's answer
    // ends in a line break, which is cut off when the link is made.
    const ProcessResult where = RunProcess("sh", {"-c", "command -v \"$0\"", tool});
    ASSERT_EQ(where.exit_code, 0) << tool;
    fs::create_symlink(where.out.substr(0, where.out.size() - 1), tools / tool);
  }
  const std::string text = "The Verbaluce start program could not start.\n\n" + loader_error;
  const struct {
    std::vector<std::string> present;  // dialog programs, in the order the script tries them
    std::vector<std::string> failing;  // those that end with status 1
    std::string shown;                 // which one shows the reason ("": none)
    std::string args;                  // with which arguments, one a line
  } cases[] = {
      {{"zenity", "kdialog", "xmessage", "notify-send"}, {}, "zenity",
       "--error\n--title=Verbaluce\n--no-markup\n--text=" + text + "\n"},
      {{"kdialog", "xmessage", "notify-send"}, {}, "kdialog", "--title\nVerbaluce\n--error\n" + text + "\n"},
      {{"zenity", "kdialog", "xmessage"}, {"zenity", "kdialog"}, "xmessage",
       "-center\n-title\nVerbaluce\n" + text + "\n"},
      {{"zenity", "notify-send"}, {"zenity"}, "notify-send", "-u\ncritical\nVerbaluce\n" + text + "\n"},
      {{}, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.empty() ? "no dialog program" : c.shown);
    const fs::path dialogs = folder.path() / "dialogs";
    // Cleared for each case; otherwise a dialog program or a record left by the case before would
    // count for this one.
    fs::remove_all(dialogs);
    fs::create_directories(dialogs);
    for (const std::string& name : c.present) {
      const bool fails = std::find(c.failing.begin(), c.failing.end(), name) != c.failing.end();
      WriteFileBytes(dialogs / name, "#!/bin/sh\n" + std::string(fails ? "exit 1\n" : "") +
                                         "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/shown-by-" + name + "\"\n");
      fs::permissions(dialogs / name, fs::perms(0755));
    }
    ProcessOptions options;
    options.environment = {{"PATH", dialogs.string() + ":" + tools.string()}};
    const ProcessResult r = RunProcess((disc / "autorun").string(), {}, options);
    EXPECT_EQ(r.exit_code, 127);
    EXPECT_EQ(r.out, "");
    // The reason appears twice: first the program's own message passed on, then the script's line
    // with its name in front. This holds in each case, whether or not a dialog was shown.
    EXPECT_EQ(r.err, loader_error + "\nverbaluce-autorun: " + loader_error + "\n");
    for (const std::string& name : c.present) {
      const fs::path shown = dialogs / ("shown-by-" + name);
      // Checks in both directions: the expected program has a record, and the ones that failed or
      // were not reached have none.
      EXPECT_EQ(fs::exists(shown), name == c.shown) << name;
      if (name == c.shown) {
        EXPECT_EQ(ReadFileBytes(shown), c.args);
      }
    }
  }
  // A disc without the program, and none installed.
  const fs::path bare = folder.path() / "bare";
  ASSERT_EQ(RunTool({"demo", bare.string(), "--proclamations", "3"}).exit_code, 0);
  ProcessOptions options;
  options.environment = {{"PATH", tools.string()}};
  const ProcessResult r = RunProcess((bare / "autorun").string(), {}, options);
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_EQ(r.err, "verbaluce-autorun: the start program is neither on this disc nor installed\n");
}

// An ELF file with its symbols, which demo strips on the way to the disc: a program the tests
// have at hand (the build's tool, built with debugging information).
TEST(DemoProgramTest, TheLinuxProgramGoesToTheDiscStripped) {
  TempFolder folder;
  const fs::path program = folder.path() / "program";
  fs::copy_file(VERBALUCE_CD_TOOL, program);
  const fs::path expected = folder.path() / "expected";
  ASSERT_EQ(RunProcess("strip", {"--strip-all", "-o", expected.string(), program.string()}).exit_code, 0);
  // Makes sure that the program had something to strip. Were the sizes equal, the comparison with
  // the stripped copy would prove nothing.
  ASSERT_LT(fs::file_size(expected), fs::file_size(program));
  const fs::path disc = folder.path() / "disc";
  const ProcessResult demo =
      RunTool({"demo", disc.string(), "--proclamations", "3", "--with-program", program.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  EXPECT_EQ(ReadFileBytes(disc / "linux" / "verbaluce-autorun"), ReadFileBytes(expected));
  EXPECT_EQ(fs::status(disc / "linux" / "verbaluce-autorun").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_NE(demo.err.find("verbaluce-cd demo: warning: the Linux program goes on the disc without its libraries and "
                          "starts only where they are installed; scripts/make-linux-bundle.sh makes the folder that "
                          "carries them\n"),
            std::string::npos)
      << demo.err;
}

// A Windows program of each machine, built here with debugging information where MinGW-w64 is
// installed, goes to the disc stripped by that machine's MinGW strip.
TEST(DemoProgramTest, TheWindowsProgramGoesToTheDiscStrippedByTheMinGWStripOfItsMachine) {
  TempFolder folder;
  WriteFileBytes(folder.path() / "hello.c", "int main(void) { return 0; }\n");
  int built = 0;
  for (const std::string machine : {"i686", "x86_64"}) {
    SCOPED_TRACE(machine);
    const std::string prefix = machine + "-w64-mingw32-";
    const fs::path program = folder.path() / (machine + ".exe");
    // A compiler that is absent or fails only leaves out its machine. The test is skipped at the
    // end if neither machine gave a program, so one installed compiler is enough for a result.
    if (RunProcess(prefix + "gcc", {"-g", "-o", program.string(), (folder.path() / "hello.c").string()}).exit_code != 0)
      continue;
    ++built;
    const fs::path expected = folder.path() / (machine + "-stripped.exe");
    ASSERT_EQ(RunProcess(prefix + "strip", {"--strip-all", "-o", expected.string(), program.string()}).exit_code, 0);
    ASSERT_LT(fs::file_size(expected), fs::file_size(program));
    const fs::path disc = folder.path() / ("disc-" + machine);
    const ProcessResult demo =
        RunTool({"demo", disc.string(), "--proclamations", "3", "--with-program", program.string()});
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
    // The strip stamps the image with its time: the two copies differ in that stamp only.
    const fs::path on_disc = disc / "verbaluce-autorun.exe";
    // Sizes are compared instead of bytes because of the time stamp; the symbol listing below then
    // confirms the stripping itself.
    EXPECT_EQ(fs::file_size(on_disc), fs::file_size(expected));
    const ProcessResult symbols = RunProcess(prefix + "nm", {on_disc.string()});
    EXPECT_NE(symbols.err.find("no symbols"), std::string::npos) << symbols.out;
  }
  if (built == 0) GTEST_SKIP() << "no MinGW-w64 C compiler installed (i686-w64-mingw32-gcc, x86_64-w64-mingw32-gcc)";
}

TEST(DemoProgramTest, ALinuxAndAWindowsProgramGoWhereTheAutorunFilesStartThem) {
  TempFolder folder;
  const fs::path linux_program = folder.path() / "program";
  const fs::path windows_program = folder.path() / "program.exe";
  WriteFileBytes(linux_program, "#!/bin/sh\nexit 0\n");
  // The length is given because the text holds a zero byte, at which a plain literal would end. It
  // is 4 bytes of header and 18 of text, 22 in all.
  WriteFileBytes(windows_program, std::string("MZ\x90\0 a Windows program", 22));
  const fs::path disc = folder.path() / "disc";
  // The Windows program comes first here, and each still lands in its own place, so the order of
  // the options does not decide where a program goes.
  const ProcessResult demo = RunTool({"demo", disc.string(), "--proclamations", "3", "--with-program",
                                      windows_program.string(), "--with-program", linux_program.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  EXPECT_EQ(ReadFileBytes(disc / "linux" / "verbaluce-autorun"), ReadFileBytes(linux_program));
  EXPECT_EQ(ReadFileBytes(disc / "verbaluce-autorun.exe"), ReadFileBytes(windows_program));
  EXPECT_NE(ReadFileBytes(disc / "autorun.inf").find("open=verbaluce-autorun.exe\r\n"), std::string::npos);
  EXPECT_EQ(RunTool({"verify", "--full", disc.string()}).exit_code, 0);

  // Giving the same file twice is enough for a clash, since what counts is the system and not the
  // path.
  const ProcessResult twice = RunTool({"demo", (folder.path() / "other").string(), "--proclamations", "3",
                                       "--with-program", linux_program.string(), "--with-program", linux_program.string()});
  EXPECT_EQ(twice.exit_code, 2);
  EXPECT_EQ(twice.err, "verbaluce-cd demo: " + linux_program.string() + ": a second program for the same system\n");
}

// The folder of scripts/make-linux-bundle.sh becomes the disc's Linux folder as it is (it is
// stripped and its search paths are set already), and counts as the Linux program.
TEST(DemoProgramTest, ALinuxFolderBecomesTheDiscsLinuxFolder) {
  TempFolder folder;
  const fs::path bundle = folder.path() / "bundle";
  WriteFileBytes(bundle / "verbaluce-autorun", "#!/bin/sh\nprintf '%s\\n' \"$PWD\"\n");
  // The bit is set in the source folder because the program is later started through the disc's
  // copy.
  fs::permissions(bundle / "verbaluce-autorun", fs::perms(0755));
  WriteFileBytes(bundle / "lib" / "libexample.so.1", "a library");
  WriteFileBytes(bundle / "qt.conf", "[Paths]\n");
  const fs::path disc = folder.path() / "disc";
  const ProcessResult demo =
      RunTool({"demo", disc.string(), "--proclamations", "3", "--with-program", bundle.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  // The warning for a program without libraries, which TheLinuxProgramGoesToTheDiscStripped
  // expects, must not appear for a folder that brings them.
  EXPECT_EQ(demo.err.find("without its libraries"), std::string::npos) << demo.err;
  for (const char* file : {"verbaluce-autorun", "lib/libexample.so.1", "qt.conf"})
    EXPECT_EQ(ReadFileBytes(disc / "linux" / file), ReadFileBytes(bundle / file)) << file;
  const ProcessResult r = RunProcess((disc / "autorun").string(), {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, disc.string() + "\n");
  EXPECT_EQ(RunTool({"verify", "--full", disc.string()}).exit_code, 0);

  // Mixes the two forms, a folder and a single file, to show that both claim the same place on the
  // disc. The message names the one given second.
  const ProcessResult twice = RunTool({"demo", (folder.path() / "other").string(), "--proclamations", "3",
                                       "--with-program", bundle.string(), "--with-program", (bundle / "verbaluce-autorun").string()});
  EXPECT_EQ(twice.exit_code, 2);
  EXPECT_EQ(twice.err, "verbaluce-cd demo: " + (bundle / "verbaluce-autorun").string() +
                           ": a second program for the same system\n");
  // The lib folder exists but does not hold the program, so the refusal is about its content and
  // not about a missing path.
  const ProcessResult empty = RunTool({"demo", (folder.path() / "third").string(), "--proclamations", "3",
                                       "--with-program", (bundle / "lib").string()});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err, "verbaluce-cd demo: " + (bundle / "lib").string() + ": a folder without verbaluce-autorun\n");
}

TEST(DemoUsageTest, RefusesBadOptionsAndFoldersInUse) {
  TempFolder folder;
  WriteFileBytes(folder.path() / "used" / "keep.txt", "mine");
  // Appended only where the command line itself is wrong. A missing key file, a missing program or
  // a folder in use gives the reason alone.
  const std::string usage =
      "usage: verbaluce-cd demo DIR [--proclamations N] [--seed N] [--key PRIVATE.pem] "
      "[--ed25519-key ED25519-PRIVATE.pem] [--with-program PATH]\n";
  const std::string used = (folder.path() / "used").string();
  const std::string fresh = (folder.path() / "fresh").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "verbaluce-cd demo: no disc folder given\n" + usage},
      {{fresh, "--proclamations", "0"}, "verbaluce-cd demo: --proclamations must be a number from 1 to 9999\n" + usage},
      {{fresh, "--proclamations", "10000"}, "verbaluce-cd demo: --proclamations must be a number from 1 to 9999\n" + usage},
      {{fresh, "--seed", "-1"}, "verbaluce-cd demo: --seed must be a number\n" + usage},
      {{fresh, "--key"}, "verbaluce-cd demo: --key needs a value\n" + usage},
      {{fresh, "--colour"}, "verbaluce-cd demo: unknown option --colour\n" + usage},
      {{fresh, "--key", fresh + ".pem"}, "verbaluce-cd demo: " + fresh + ".pem: no such key file\n"},
      {{fresh, "--with-program", fresh + ".bin"}, "verbaluce-cd demo: " + fresh + ".bin: no such program\n"},
      {{used}, "verbaluce-cd demo: " + used + ": folder is not empty\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"demo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(c.args);
    // The whole of standard error is compared, so the cases also fix which errors come with the
    // usage text and which do not.
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(ReadFileBytes(folder.path() / "used" / "keep.txt"), "mine");
  // Nothing else was made: no disc, no work folder.
  std::vector<std::string> names;
  // Lists what is left after all the refused calls. Finding only "used" shows that each refusal
  // came before the tool created anything that stays behind.
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"used"});
}

}  // namespace

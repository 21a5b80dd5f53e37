// verbaluce-cd search on a disc folder: the hit lines, the notices and the errors, with their
// exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "search/search_fixture.h"

namespace {

// Runs the real command-line tool as a child process on a disc folder written for each test, and
// compares its standard output, standard error and exit status. The fixture writes the data files,
// a test damages or replaces some of them, and Search then starts the tool through a shell and
// collects a ToolRun. Since each run is a new process, a test can change a file between two runs
// and the second run sees the change. The expected statuses are 0 for hits, 1 for a notice on
// standard output and 2 for an error on standard error.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class CmdSearchTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override {
    // The standard disc comes first, then the topic table: tab-separated rows with the title in
    // the second column. The last column of the second row is empty on purpose, and the row must
    // still be found.
    WriteStandardDisc();
    WriteFile("07_HTML/themen.tab", "B1\tL'AMORE E LA PACE\tPrima\t0182\nM2\tAMORE DIVINO\tSeconda\t\n");
  }

  // Runs the tool from the folder above the disc, so that DISC is a relative path; for 30 s at
  // most, so that a tool that waits for ever fails the test (status 124) instead of holding it.
  ToolRun Search(const std::string& args) {
    const std::string err_file = (disc().parent_path() / "stderr.txt").string();
    const std::string command = "cd '" + disc().parent_path().string() + "' && timeout 30 '" VERBALUCE_CD_TOOL
                                "' search " + args + " 2>'" + err_file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(err_file)};
  }
};

const std::string kNotYetTranslated = "La Comunicazione non è stata ancora tradotta";
// This notice and the next include the final line break that the tool prints; the marker above has
// none, because it stands inside a hit line.
const std::string kTooCommon =
    "Questi concetti di ricerca non possono essere utilizzati per una ricerca. \n"
    "Contengono delle parole che compaiono praticamente in tutti i documenti. \n"
    "Perciò l’esito della ricerca sarebbe inutilizzabile. \nresult useless.\n";
const std::string kNothingFound =
    "Non abbiamo potuto trovare i Suoi concetti di ricerca. La preghiamo di indicare concetti di ricerca "
    "più generali e controlli le Sue indicazioni su errori di calligrafia. Dopo provi di nuovo.\n";

TEST_F(CmdSearchTest, PrintsOneLinePerHitAsTheResultWindowLists) {
  const ToolRun run = Search("disc mor");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0182 L’amore di Dio\n0182a Amore e morte\n0183 La pace\n0190 " + kNotYetTranslated + "\n");
  EXPECT_EQ(run.err, "");
}

// Unquoted words reach the tool as separate arguments, quoted ones as a single argument with a
// blank in it; both must narrow the hits of "amore", 0182 and 0183, to 0183.
TEST_F(CmdSearchTest, SeveralWordsAreOneQuery) {
  EXPECT_EQ(Search("disc amore pace").out, "0183 La pace\n");
  EXPECT_EQ(Search("disc 'amore pace'").out, "0183 La pace\n");
  EXPECT_EQ(Search("disc Città").out, "0183 La pace\n");
}

// The pair '' is an argument that is empty, so it counts as a query without terms and ends with 1;
// leaving the argument out is bad usage and ends with 2.
TEST_F(CmdSearchTest, NoticesEndWithStatusOne) {
  const struct {
    const char* args;
    std::string out;
  } cases[] = {
      {"disc di la", kTooCommon},
      {"disc ''", kTooCommon},
      {"disc che", kTooCommon},
      {"disc amore xyz", kNothingFound},
      {"--topics disc di", kTooCommon},
      {"--topics disc cuore", kNothingFound},
  };
  for (const auto& c : cases) {
    const ToolRun run = Search(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.err, "") << c.args;
  }
}

TEST_F(CmdSearchTest, TopicsPrintTheTopicTitles) {
  const ToolRun run = Search("--topics disc amore");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "L'AMORE E LA PACE\nAMORE DIVINO\n");
}

// Each file is repaired before the next is damaged, since the search stops at the first one it
// cannot use and names only that.
TEST_F(CmdSearchTest, UnreadableDataFilesEndWithStatusTwo) {
  // Relative to the working directory of the test process, which has to be the disc folder for
  // this to hit the file; remove reports no error if nothing is there.
  std::filesystem::remove("09_data/qzs.od");
  ToolRun run = Search("disc amore");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 tests for a prefix. The reason after it is left open, but the whole
  // error must be a single line.
  EXPECT_EQ(run.err.rfind("verbaluce-cd search: 09_data\\qzs.od: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);

  WriteSet("09_data/qzs.od", search_fixture::kStopWords);
  // One zero byte, which reads as a null object. The count constructor is needed, because a plain
  // "\0" literal would convert to an empty string.
  WriteFile("09_data/qz.od", std::string(1, '\0'));
  run = Search("disc amore");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "verbaluce-cd search: 09_data\\qz.od: the file holds no object\n");

  WriteMap("09_data/qz.od", search_fixture::kIndex);
  WriteFile("09_data/qzt.od", std::string(1, '\0'));
  run = Search("disc amore");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "verbaluce-cd search: 09_data\\qzt.od: the file holds no object\n");

  // The title index still holds no object here, yet the error names the topic table: a topic
  // search does not depend on the title index.
  std::filesystem::remove("07_HTML/themen.tab");
  run = Search("--topics disc amore");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "verbaluce-cd search: 07_HTML\\themen.tab: Cannot open file " +
                         (disc() / "07_HTML/themen.tab").string() + ". No such file or directory\n");
}

// A pipe in the place of a search file is refused before anything is read: waiting for a writer
// would hold the search for ever.
TEST_F(CmdSearchTest, APipeInThePlaceOfASearchFileIsRefused) {
  for (const char* file : {"qzs.od", "qz.od", "qzt.od"}) {
    SCOPED_TRACE(file);
    WriteStandardDisc();
    const std::filesystem::path path = disc() / "09_data" / file;
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const ToolRun run = Search("disc amore");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "verbaluce-cd search: 09_data\\" + std::string(file) + ": Cannot open file \"" +
                           path.string() + "\": Invalid argument.\n");
    std::filesystem::remove(path);
  }
}

// Titles and topic titles come from the disc: whatever they hold, each hit is one line of valid
// UTF-8 that cannot act on the terminal.
TEST_F(CmdSearchTest, HitLinesShowControlCharactersEscaped) {
  WriteMap("09_data/qzt.od", {{u"0182", std::u16string(u"Nul\0cut", 7)},
                              {u"0182a", u"Line\nfeed\r"},
                              {u"0183", u"Esc\x1B[31mred\x1B[0m"},
                              {u"0190", u"C1 \u009B2J, tab\t, DEL \x7F, \\ and \u00E8 as they are"}});
  WriteFile("07_HTML/themen.tab", "B1\tL'AMORE\x1B]0;title\x07\tPrima\t0182\n");
  ToolRun run = Search("disc mor");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "0182 Nul\\u0000cut\n"
            "0182a Line\\nfeed\\r\n"
            "0183 Esc\\u001b[31mred\\u001b[0m\n"
            "0190 C1 \\u009b2J, tab\\t, DEL \\u007f, \\ and \u00E8 as they are\n");
  run = Search("--topics disc amore");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "L'AMORE\\u001b]0;title\\u0007\n");
}

// An error raised while the search uses a data file that loaded names the file, as a load error
// does.
TEST_F(CmdSearchTest, ErrorsFromTheDataNameTheirFile) {
  // The file loads without error, as a map may hold atoms of other kinds. The failure comes only
  // when the title of 0183, the hit for "pace", is used as a wide string.
  DMap strings;
  strings.Put(Atom::WideString(u"0183"), Atom::String("a string, not a wide string"));
  WriteObjectFile("09_data/qzt.od", &strings);
  ToolRun run = Search("disc pace");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "verbaluce-cd search: 09_data\\qzt.od: Assertion failure\n");

  // Good titles again, so that the next error can come only from the index, where the list of PACE
  // is now an integer.
  WriteMap("09_data/qzt.od", search_fixture::kTitles);
  DMap numbers;
  numbers.Put(Atom::WideString(u"PACE"), Atom::Integer(183));
  WriteObjectFile("09_data/qz.od", &numbers);
  run = Search("disc pace");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "verbaluce-cd search: 09_data\\qz.od: Assertion failure\n");

  // A class name read from a damaged file is shown byte for byte, as valid UTF-8.
  WriteFile("09_data/qz.od", "\x05" "DMap\xE8" "\x01\x00\x00\x00");
  run = Search("disc pace");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "verbaluce-cd search: 09_data\\qz.od: Cannot read - unregistered class (DMap\\xE8).\n");
}

// No disc, no query with and without --topics, and a folder that does not exist. The wording is
// left open, but something must be said on standard error and nothing on standard output.
TEST_F(CmdSearchTest, BadUsageEndsWithStatusTwo) {
  for (const char* args : {"", "disc", "--topics disc", "missing-folder amore"}) {
    const ToolRun run = Search(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_NE(run.err, "") << args;
  }
}

}  // namespace

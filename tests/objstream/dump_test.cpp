// verbaluce-cd dump: the JSON of every atom kind and container, and its errors.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fixtures/run_process.h"
#include "objstream_test_util.h"

namespace {

// Runs the command line tool on small object files and compares its exit status, standard output
// and standard error with exact text. Each run goes through Dump, which puts the subcommand in
// front of the arguments and turns the process result into a ToolRun. The success test builds
// containers in memory, serializes them and writes the bytes to a temporary file for the tool to
// read. The failure test expects status 2, an empty standard output and one exact line on standard
// error.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun Dump(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"dump"};
  command.insert(command.end(), args.begin(), args.end());
  test_fixtures::ProcessResult result = test_fixtures::RunTool(command);
  return {result.exit_code, std::move(result.out), std::move(result.err)};
}

struct DumpCase {
  const char* name;
  std::string bytes;
  // Without the final newline, which the comparison adds.
  std::string json;
};

TEST(DumpCommand, PrintsTheObjectAsJson) {
  TempFolder folder;
  DArray kinds;
  // The object atom below borrows this map, so the test deletes it itself, once the case table has
  // its bytes.
  auto* map = new DMap;
  map->Put(W(u"ab"), W(u"1"));
  // Thirteen atoms, matching the count in the expected JSON; the default-constructed one at the
  // front prints as the integer 0.
  kinds.Append({Atom(), Atom::Integer(-2), Atom::Boolean(true), Atom::Char('A'),
                Atom::Extended({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), Atom::ShortString("caff\xE8"),
                Atom::PChar("ab"), Atom::Object(nullptr), Atom::Object(map), Atom::WideChar(0x20AC),
                S("caff\xE8"), Atom::Currency(-1), W(u"\u00E9\u20AC")});
  DList escapes;
  // A lone surrogate prints as an escape, while the pair D83D DE00 becomes one UTF-8 character. In
  // the narrow string, byte 80 prints as the euro sign and 7F as an escape.
  escapes.Append({W(u"a\"b\\c\n\t\x01/"), W(u"\xD800x\xDC00"), W(u"\xD83D\xDE00"), S("\x80\x7F"),
                  W(u"\x1B[2J \u009B2J \u00E8")});
  DMultiMap registry;
  registry.Put(S("09_data\\qz.od"), S("d41d8cd9"));
  registry.Put(S("09_data\\qz.od"), S("second"));
  DMultiSet words;
  // Inserted out of order and with a repeat: the output is sorted, AMORE before PACE, and keeps
  // both copies.
  words.Insert(W(u"PACE"));
  words.Insert(W(u"AMORE"));
  words.Insert(W(u"PACE"));
  const DumpCase cases[] = {
      {"no object", Hex("00"), "null"},
      {"map", WriteObjectBytes(map), R"({"class":"DMap","count":1,"pairs":[[{"wide":"ab"},{"wide":"1"}]]})"},
      {"empty set", WriteObjectBytes(std::make_unique<DSet>().get()), R"({"class":"DSet","count":0,"elements":[]})"},
      {"multiset", WriteObjectBytes(&words),
       R"({"class":"DMultiSet","count":3,"elements":[{"wide":"AMORE"},{"wide":"PACE"},{"wide":"PACE"}]})"},
      {"every kind", WriteObjectBytes(&kinds),
       R"({"class":"DArray","count":13,"items":[{"integer":0},{"integer":-2},{"boolean":true},{"char":65},)"
       R"({"extended":"0000000000000080FF3F"},{"shortstring":"caffè"},{"pchar":"ab"},{"object":null},)"
       R"({"object":{"class":"DMap","count":1,"pairs":[[{"wide":"ab"},{"wide":"1"}]]}},{"widechar":8364},)"
       R"({"string":"caffè"},{"currency":-1},{"wide":"é€"}]})"},
      {"escapes and surrogates", WriteObjectBytes(&escapes),
       R"({"class":"DList","count":5,"items":[{"wide":"a\"b\\c\n\t\u0001/"},{"wide":"\ud800x\udc00"},)"
       R"({"wide":"😀"},{"string":"€\u007f"},{"wide":"\u001b[2J \u009b2J è"}]})"},
      {"multimap of strings", WriteObjectBytes(&registry),
       R"({"class":"DMultiMap","count":2,"pairs":[[{"string":"09_data\\qz.od"},{"string":"d41d8cd9"}],)"
       R"([{"string":"09_data\\qz.od"},{"string":"second"}]]})"},
  };
  delete map;
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder.File("case.od", c.bytes);
    const ToolRun run = Dump({file.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.json + "\n");
    EXPECT_EQ(run.err, "");
  }
}

// The error line names the file as it was given, and shows what the file held as valid UTF-8.
TEST(DumpCommand, UnreadableInputIsExitStatus2WithTheFileAndTheMessage) {
  TempFolder folder;
  const std::filesystem::path missing = folder.Path() / "missing.od";
  // Ends after two of the four bytes of the second version word.
  const std::string cut = folder.File("cut.od", Hex(R"(04 "DMap" 01 00 00 00 01 00)")).string();
  const std::string lower = folder.File("lower.od", Hex(R"(04 "dmap" 01 00 00 00 01 00 00 00 00 00 00 00)")).string();
  // The length byte 6 covers D, M, a newline, an escape character, E8 and p. The message shows the
  // last non-ASCII byte as \xE8, since alone it is not valid UTF-8.
  const std::string odd = folder.File("odd.od", Hex(R"(06 "DM" 0A 1B E8 "p" 01 00 00 00)")).string();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{cut}, "verbaluce-cd dump: " + cut + ": Fixed read failed -- incorrect number of bytes read.\n"},
      {{lower}, "verbaluce-cd dump: " + lower + ": Cannot read - unregistered class (dmap).\n"},
      {{odd}, "verbaluce-cd dump: " + odd + ": Cannot read - unregistered class (DM\\n\\u001b\\xE8p).\n"},
      {{missing.string()}, "verbaluce-cd dump: " + missing.string() + ": Cannot open file \"" + missing.string() +
                               "\": No such file or directory.\n"},
      {{}, "usage: verbaluce-cd dump FILE\n"},
      {{"a.od", "b.od"}, "usage: verbaluce-cd dump FILE\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const ToolRun run = Dump(args);
    EXPECT_EQ(run.status, 2);
    // A failed run must not leave partial JSON on standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
  }
}

}  // namespace

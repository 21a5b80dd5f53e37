// verbaluce-cd dump: the JSON of every atom kind and container, and its errors.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <vector>

#include "objstream_test_util.h"

extern char** environ;

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun Dump(const TempFolder& folder, const std::vector<std::string>& args) {
  const std::string outFile = (folder.Path() / "stdout").string();
  const std::string errFile = (folder.Path() / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv = {VERBALUCE_CD_TOOL, "dump"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, VERBALUCE_CD_TOOL, &actions, nullptr, pointers.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFileBytes(outFile);
  run.err = ReadFileBytes(errFile);
  return run;
}

struct DumpCase {
  const char* name;
  std::string bytes;
  std::string json;
};

TEST(DumpCommand, PrintsTheObjectAsJson) {
  TempFolder folder;
  DArray kinds;
  auto* map = new DMap;
  map->Put(W(u"ab"), W(u"1"));
  kinds.Append({Atom(), Atom::Integer(-2), Atom::Boolean(true), Atom::Char('A'),
                Atom::Extended({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), Atom::ShortString("caff\xE8"),
                Atom::PChar("ab"), Atom::Object(nullptr), Atom::Object(map), Atom::WideChar(0x20AC),
                S("caff\xE8"), Atom::Currency(-1), W(u"\u00E9\u20AC")});
  DList escapes;
  escapes.Append({W(u"a\"b\\c\n\t\x01/"), W(u"\xD800x\xDC00"), W(u"\xD83D\xDE00"), S("\x80\x7F")});
  DMultiMap registry;
  registry.Put(S("09_data\\qz.od"), S("d41d8cd9"));
  registry.Put(S("09_data\\qz.od"), S("second"));
  DMultiSet words;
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
       R"({"class":"DList","count":4,"items":[{"wide":"a\"b\\c\n\t\u0001/"},{"wide":"\ud800x\udc00"},)"
       R"({"wide":"😀"},{"string":"€)" "\x7F" R"("}]})"},
      {"multimap of strings", WriteObjectBytes(&registry),
       R"({"class":"DMultiMap","count":2,"pairs":[[{"string":"09_data\\qz.od"},{"string":"d41d8cd9"}],)"
       R"([{"string":"09_data\\qz.od"},{"string":"second"}]]})"},
  };
  delete map;
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder.File("case.od", c.bytes);
    const ToolRun run = Dump(folder, {file.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.json + "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(DumpCommand, UnreadableInputIsExitStatus2WithTheMessage) {
  TempFolder folder;
  const std::filesystem::path missing = folder.Path() / "missing.od";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{folder.File("cut.od", Hex(R"(04 "DMap" 01 00 00 00 01 00)")).string()},
       "verbaluce-cd dump: Fixed read failed -- incorrect number of bytes read.\n"},
      {{folder.File("lower.od", Hex(R"(04 "dmap" 01 00 00 00 01 00 00 00 00 00 00 00)")).string()},
       "verbaluce-cd dump: Cannot read - unregistered class (dmap).\n"},
      {{missing.string()},
       "verbaluce-cd dump: Cannot open file \"" + missing.string() + "\": No such file or directory.\n"},
      {{}, "usage: verbaluce-cd dump FILE\n"},
      {{"a.od", "b.od"}, "usage: verbaluce-cd dump FILE\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const ToolRun run = Dump(folder, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
  }
}

}  // namespace

// The include check of the floors on small trees, with the build's own floor table: an include
// that climbs or crosses is named with its file, line and the floors the file may include, and one
// that keeps to the floors passes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

// The files every tree has: one a floor, one view and its toolkit helper, the tests' helpers, a
// test fixture of the search floor and one of the publisher's files.
const std::map<std::string, std::string> kTree = {
    {"src/base/errors.h", ""},
    {"src/objstream/atom.h", "#include \"base/errors.h\"\n"},
    {"src/diag/DebugLog.h", "#include \"base/errors.h\"\n"},
    {"src/search/topic_search.h", "#include \"objstream/atom.h\"\n#include \"diag/DebugLog.h\"\n"},
    {"src/search/result_window.h", "#include <string>\n"},
    {"src/search/result_window_qt.h",
     "#include <QWidget>\n#include \"search/result_window.h\"\n#include \"ui/window_layout_qt.h\"\n"},
    {"src/search/result_window_win32.cpp", "#include \"ui/window_layout_win32.h\"\n"},
    {"src/verify/key_file.h", "#include \"objstream/atom.h\"\n#include \"build_settings.h\"\n"},
    {"src/app/autorun_main.h", "#include \"search/topic_search.h\"\n#include \"verify/key_file.h\"\n"},
    {"src/app/autorun_main_qt.h", "#include \"app/autorun_main.h\"\n#include \"search/result_window_qt.h\"\n"},
    {"src/ui/window_layout_qt.h", "#include <QRect>\n#include \"base/errors.h\"\n"},
    {"src/ui/window_layout_win32.h", "#include <commctrl.h>\n"},
    {"tests/fixtures/temp_folder.h", "#include \"base/errors.h\"\n"},
    {"tests/support/memory_viewer.h", "#include \"diag/DebugLog.h\"\n#include \"fixtures/temp_folder.h\"\n"},
    {"tests/search/search_fixture.h", "#include \"search/topic_search.h\"\n"},
    {"tests/search/topic_search_test.cpp",
     "#include \"search/search_fixture.h\"\n#include \"support/memory_viewer.h\"\n"},
    {"tests/app/verification_on_use_mt_test.cpp",
     "#include \"app/autorun_main.h\"\n#include \"search/search_fixture.h\"\n#include \"publisher/signing_keys.h\"\n"},
    {"tests/ui/start_window_helpers.h", "#include \"app/autorun_main_qt.h\"\n"},
    {"tests/ui/autorun_main_test.cpp",
     "#include \"ui/start_window_helpers.h\"\n#include \"ui/window_layout_qt.h\"\n#include \"test_keys.h\"\n"},
    {"tests/main_core.cpp", "#include \"app/autorun_main.h\"\n#include \"fixtures/temp_folder.h\"\n"},
    {"tools/publisher/signing_keys.h", "#include \"verify/key_file.h\"\n"},
    {"tools/verbaluce-cd/commands.h", "#include \"publisher/signing_keys.h\"\n#include \"app/autorun_main.h\"\n"},
    {"tools/verbaluce-cd/main.cpp", "#include \"commands.h\"\n"},
};

// The build's arguments of the check, "|" between them.
std::vector<std::string> BuildArguments() {
  // An empty string between two bars stays an argument, while a bar at the very end adds none:
  // "a||b|" gives "a", "" and "b". No argument may hold a bar itself, since it would be cut in two
  // there.
  std::vector<std::string> arguments;
  std::stringstream joined(VERBALUCE_FLOOR_INCLUDES_ARGUMENTS);
  for (std::string argument; std::getline(joined, argument, '|');) arguments.push_back(argument);
  return arguments;
}

// The tree is written to disk and the check runs on it as a separate process, so what is compared
// is its exit status and its output. GoogleTest makes a new object for each test, and with it a
// folder of its own, so a file added by one test is not in the tree of another.
class FloorIncludesTest : public ::testing::Test {
 protected:
  // Writes the tree with the file added (or replaced) and runs the check over it.
  ProcessResult Check(const std::string& file = "", const std::string& text = "") {
    // A copy, because kTree is shared by all the tests here and must stay the tree without faults.
    std::map<std::string, std::string> tree = kTree;
    // The subscript replaces the text of a path the tree already has, where emplace would keep the
    // old one. The default empty name leaves the tree unchanged.
    if (!file.empty()) tree[file] = text;
    for (const auto& [path, content] : tree) {
      // create_directories accepts a folder that exists already, which happens as soon as two
      // files share one, such as the three under src/app or tests/search.
      fs::create_directories((folder_.path() / path).parent_path());
      WriteFileBytes(folder_.path() / path, content);
    }
    // The root of the tree comes first and the build's arguments follow in their own order; the
    // check takes them by this order.
    std::vector<std::string> arguments{folder_.path().string()};
    for (const std::string& argument : BuildArguments()) arguments.push_back(argument);
    return RunProcess(VERBALUCE_FLOOR_INCLUDES, arguments);
  }

 private:
  // Files are only added here, not cleared: a second call of Check in one test would still find
  // the file added by the first.
  TempFolder folder_;
};

// The ground for the fault tests: each of them adds one file to this tree and compares the whole
// output, so a fault in kTree would break them too. The tree also holds includes that must pass
// although they name no path from a root or no file: "commands.h" lies beside the main.cpp that
// includes it, and "build_settings.h" and "test_keys.h" are not in the tree at all.
TEST_F(FloorIncludesTest, ATreeThatKeepsToTheFloorsPasses) {
  const ProcessResult run = Check();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Faults are reported on standard output, as the tests below show, so it has to be empty and not
  // merely free of one message.
  EXPECT_EQ(run.out, "");
}

// The three pointers refer to string literals, which live as long as the program. That matters
// because the cases are stored when the suite is registered, before a test runs.
struct Fault {
  const char* file;
  const char* text;
  // The whole expected output, with the line break at its end; a second fault reported for the
  // same file would make the comparison fail.
  const char* message;
};

// Names a case by its file.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.file; }

// WithParamInterface adds only GetParam. TestWithParam would bring in testing::Test a second time
// beside the one from FloorIncludesTest, and the fixture would be ambiguous.
class FloorIncludesFaultTest : public FloorIncludesTest, public ::testing::WithParamInterface<Fault> {};

// The text of a case replaces nothing in kTree, since all the paths below are new to it; the
// reported fault therefore comes from the added file.
TEST_P(FloorIncludesFaultTest, IsNamedWithItsFileAndTheFloorsItMayInclude) {
  const ProcessResult run = Check(GetParam().file, GetParam().text);
  // Status 1 stands for faults found. The error output is printed along with a mismatch, to show
  // why the check itself could not run.
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.out, GetParam().message);
}

// Between two src floors, "climbs" means that the target's own list holds the including floor:
// verify may include base, so base to verify climbs. "Crosses" means that neither list holds the
// other, as with search and verify. The view cases are the counterparts of includes that pass in
// kTree: result_window_qt.h may include the ui floor and QWidget, result_window.cpp may not
// include ui. The lists come from the build's table, so a change of that table has to be repeated
// in these messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloorIncludesFaultTest,
    ::testing::Values(
        Fault{"src/base/codepage.cpp", "#include <string>\n#include \"verify/key_file.h\"\n",
              "src/base/codepage.cpp:2: #include \"verify/key_file.h\" climbs from base to verify; "
              "base may include: base\n"},
        Fault{"src/search/fulltext_search.cpp", "#include \"verify/key_file.h\"\n",
              "src/search/fulltext_search.cpp:1: #include \"verify/key_file.h\" crosses from search to verify; "
              "search may include: base, diag, objstream, search\n"},
        Fault{"src/diag/DebugLog.cpp", "#include \"objstream/atom.h\"\n",
              "src/diag/DebugLog.cpp:1: #include \"objstream/atom.h\" crosses from diag to objstream; "
              "diag may include: base, diag\n"},
        Fault{"src/verify/autorun_check.cpp", "#include \"app/autorun_main.h\"\n",
              "src/verify/autorun_check.cpp:1: #include \"app/autorun_main.h\" climbs from verify to app; "
              "verify may include: base, diag, objstream, verify\n"},
        Fault{"src/search/result_window.cpp", "#include \"ui/window_layout_qt.h\"\n",
              "src/search/result_window.cpp:1: #include \"ui/window_layout_qt.h\" the toolkit floor ui serves "
              "the views only; search may include: base, diag, objstream, search\n"},
        Fault{"src/app/autorun_main.cpp", "#include \"search/result_window_qt.h\"\n",
              "src/app/autorun_main.cpp:1: #include \"search/result_window_qt.h\" a view, in a toolkit-free file; "
              "app may include: app, base, diag, objstream, search, verify\n"},
        Fault{"src/base/message_box.cpp", "#include <QMessageBox>\n",
              "src/base/message_box.cpp:1: #include <QMessageBox> a toolkit header, in a toolkit-free file; "
              "base may include: base\n"},
        Fault{"src/ui/artwork_qt.cpp", "#include \"verify/key_file.h\"\n",
              "src/ui/artwork_qt.cpp:1: #include \"verify/key_file.h\" crosses from ui to verify; "
              "ui may include: base, ui, the views\n"},
        Fault{"src/verify/file_digest.cpp", "#include \"fixtures/temp_folder.h\"\n",
              "src/verify/file_digest.cpp:1: #include \"fixtures/temp_folder.h\" climbs from verify to "
              "tests/fixtures; verify may include: base, diag, objstream, verify\n"},
        Fault{"tests/base/codepage_test.cpp", "#include \"support/memory_viewer.h\"\n",
              "tests/base/codepage_test.cpp:1: #include \"support/memory_viewer.h\" climbs from the tests of base "
              "to tests/support; the tests of base may include: base, the tests of those floors, tests/fixtures, tests/oracle\n"},
        Fault{"tests/search/wide_string_map_test.cpp", "#include \"publisher/signing_keys.h\"\n",
              "tests/search/wide_string_map_test.cpp:1: #include \"publisher/signing_keys.h\" crosses from the "
              "tests of search to tools/publisher; the tests of search may include: base, diag, objstream, "
              "search, the tests of those floors, tests/fixtures, tests/oracle, tests/support, tools/corpus\n"},
        Fault{"tests/verify/key_file_test.cpp", "#include \"search/search_fixture.h\"\n",
              "tests/verify/key_file_test.cpp:1: #include \"search/search_fixture.h\" crosses from the tests of "
              "verify to tests/search; the tests of verify may include: base, diag, objstream, verify, "
              "the tests of those floors, tests/fixtures, tests/oracle, tests/support, tools/corpus, tools/publisher\n"},
        Fault{"tests/app/autorun_main_test.cpp", "#include \"app/autorun_main_qt.h\"\n",
              "tests/app/autorun_main_test.cpp:1: #include \"app/autorun_main_qt.h\" a view, in a toolkit-free "
              "file; the tests of app may include: app, base, diag, objstream, search, verify, the tests of "
              "those floors, tests/fixtures, tests/oracle, tests/support, tools/corpus, tools/publisher\n"},
        Fault{"tools/verbaluce-cd/cmd_dump.cpp", "#include \"support/memory_viewer.h\"\n",
              "tools/verbaluce-cd/cmd_dump.cpp:1: #include \"support/memory_viewer.h\" crosses from "
              "tools/verbaluce-cd to tests/support; tools/verbaluce-cd may include: app, base, diag, objstream, "
              "search, ui, verify, the views, tools/corpus, tools/publisher\n"},
        Fault{"src/objstream/streams.cpp", "#include \"objstream/streams.h\"\n",
              "src/objstream/streams.cpp:1: #include \"objstream/streams.h\" names no file of the tree; "
              "objstream may include: base, objstream\n"}));

// The check must not stop at the first fault of a file, or a maintainer would have to run it again
// after each repair.
TEST_F(FloorIncludesTest, NamesEveryFaultOfAFile) {
  const ProcessResult run = Check("src/base/cd_paths.cpp", "#include \"app/autorun_main.h\"\n\n#include \"diag/DebugLog.h\"\n");
  EXPECT_EQ(run.exit_code, 1) << run.err;
  // One line for each fault, in the order of the file, and each repeats the list of allowed
  // floors.
  EXPECT_EQ(run.out,
            "src/base/cd_paths.cpp:1: #include \"app/autorun_main.h\" climbs from base to app; base may include: base\n"
            "src/base/cd_paths.cpp:3: #include \"diag/DebugLog.h\" climbs from base to diag; base may include: base\n");
}

}  // namespace

// The shell's verbs on Windows: the waiter performs the verb, off the window thread, and tells
// whether the shell took the file (ShellExecuteW's result above 32).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "base/shell_launcher.h"
#include "fixtures/temp_folder.h"

namespace fs = std::filesystem;

namespace {

bool RunWaiterOnAnotherThread(const ProgramWaiter& waiter) {
  return std::async(std::launch::async, waiter).get();
}

TEST(DesktopVerb, TellsWhetherTheShellTookTheFile) {
  const test_fixtures::TempFolder folder;
  std::ofstream(folder.path() / "document.verbaluce-none") << "no program is registered for this kind";
  const struct {
    const char* verb;
    fs::path file, directory;
    bool taken;
  } cases[] = {
      {"print", "document.verbaluce-none", folder.path(), false},
      {"open", "document.verbaluce-none", folder.path(), false},
      {"open", "missing.pdf", folder.path(), false},
      // A program is started: the shell took it, whatever the program then does.
      {"open", fs::path(VERBALUCE_RECORD_SHELL).filename(), fs::path(VERBALUCE_RECORD_SHELL).parent_path(), true},
  };
  for (const auto& c : cases) {
    const ProgramWaiter waiter = DesktopVerb(c.verb, c.file, c.directory);
    ASSERT_TRUE(waiter) << c.verb << " " << c.file.string();
    EXPECT_EQ(RunWaiterOnAnotherThread(waiter), c.taken) << c.verb << " " << c.file.string();
  }
}

}  // namespace

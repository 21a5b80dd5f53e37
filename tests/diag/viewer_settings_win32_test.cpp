// The viewer setting of the Windows edition in the registry, and SetActive starting the program
// it names (a stand-in that records how it was started) over the window transport.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <sstream>

#include "base/codepage.h"
#include "base/native_file.h"
#include "diag/DebugLog.h"
#include "diag/viewer_settings.h"
#include "diag/window_viewer_win32_helpers.h"
#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kViewerKey[] = L"Software\\Verbaluce\\Diagnostics\\Debug Viewer";

// Opens for reading only, so the check itself never creates the key. An open that fails for
// another reason also counts as "no key".
bool KeyExists() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kViewerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// The result is dropped because a missing key is the usual case here. Only this key and what is
// below it goes; its parent keys stay.
void DeleteKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kViewerKey); }

// Creates the key when it is missing. `size` counts bytes, not characters, and the caller decides
// whether it covers a terminating zero. A failed ASSERT_EQ leaves only this function, so the
// calling test runs on.
void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kViewerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  ::RegCloseKey(key);
}

void SetViewer(const std::string& utf8) {
  const std::u16string wide = Utf8ToWide(utf8);
  // The terminating zero is part of the stored size: "viewer.exe" has 10 characters, which makes
  // (10 + 1) * 2 = 22 bytes.
  SetValue(L"Viewer", REG_SZ, wide.c_str(), DWORD((wide.size() + 1) * sizeof(char16_t)));
}

// The key is the user's: a test starts without it and leaves none behind.
class ViewerKeyTest : public ::testing::Test {
 protected:
  // Done in the constructor, not in SetUp, so that in a derived fixture the key is gone before the
  // members are built, and goes again only after they are destroyed.
  ViewerKeyTest() { DeleteKey(); }
  ~ViewerKeyTest() override { DeleteKey(); }
};

TEST_F(ViewerKeyTest, ReadingCreatesTheMissingKey) {
  ASSERT_FALSE(KeyExists());
  EXPECT_EQ(ReadViewerCommand(), std::nullopt);
  EXPECT_TRUE(KeyExists());
}

TEST_F(ViewerKeyTest, ReadsTheStringValueViewer) {
  const struct {
    const char* name;
    std::function<void()> set;
    std::optional<std::string> expected;
  } cases[] = {
      {"a command line", [] { SetViewer("\"C:\\Tools\\Log Viewer\\dbgview.exe\" --no-enable"); },
       "\"C:\\Tools\\Log Viewer\\dbgview.exe\" --no-enable"},
      {"beyond the code page", [] { SetViewer("C:\\Strumenti\\citt\u00E0\\\u0141\u00F3d\u017A.exe"); },
       "C:\\Strumenti\\citt\u00E0\\\u0141\u00F3d\u017A.exe"},
      {"the name in another case", [] {
         // Registry value names are compared without regard to case, so VIEWER has to be found as
         // Viewer.
         const std::wstring value = L"viewer.exe";
         SetValue(L"VIEWER", REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
       }, "viewer.exe"},
      {"without its terminating zero", [] {
         // Stores 20 bytes for the 10 characters. The registry keeps a string as it was written,
         // so the reader may neither count on a zero at the end nor cut off the last letter.
         const std::wstring value = L"viewer.exe";
         SetValue(L"Viewer", REG_SZ, value.c_str(), DWORD(value.size() * sizeof(wchar_t)));
       }, "viewer.exe"},
      {"a number is no command", [] {
         const DWORD number = 7;
         SetValue(L"Viewer", REG_DWORD, &number, sizeof number);
       }, std::nullopt},
      {"another value only", [] {
         const std::wstring value = L"viewer.exe";
         SetValue(L"Viewer2", REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
       }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Values stay in the key from one case to the next. Without this, the last case would still
    // find the Viewer value of an earlier one and not std::nullopt.
    DeleteKey();
    c.set();
    EXPECT_EQ(ReadViewerCommand(), c.expected);
  }
}

// SetActive with the stand-in named in the key.
class SetActiveTest : public ViewerKeyTest {
 protected:
  // The stand-in's lines, once it has written `count` of them (at most 10 s later).
  std::vector<std::string> FakeLines(std::size_t count) {
    std::vector<std::string> lines;
    // Each try reads the whole file again, so the list is emptied first or its lines would pile
    // up. The result of the wait is not used: after a timeout the caller gets fewer lines and its
    // comparison fails. More than `count` lines can come back too.
    WaitUntil([&] {
      lines.clear();
      std::istringstream text(ReadFileText(log));
      for (std::string line; std::getline(text, line);) lines.push_back(line);
      return lines.size() >= count;
    });
    return lines;
  }
  // Closes the stand-in's window; it ends.
  void CloseFake() {
    if (HWND fake = ::FindWindowW(L"TfrmDebugger", nullptr)) ::PostMessageW(fake, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([] { return ::FindWindowW(L"TfrmDebugger", nullptr) == nullptr; }));
  }
  // The stand-in's quoted path and the options.
  static std::string FakeCommand(const std::string& options) {
    // The quotes keep a path with spaces in one piece. `options` has to bring its own leading
    // space, as in " --attach".
    std::string command = "\"";
    command += PathToUtf8(fs::path(VERBALUCE_FAKE_VIEWER).make_preferred());
    command += "\"";
    return command + options;
  }
  // The first line the stand-in writes when the command started it with " /taskbar" appended.
  static std::string StartedAs(const std::string& command) { return std::string("command line: ") + command + " /taskbar"; }

  // The order of these members matters: the log path needs the folder, the environment variable
  // needs the path and must be set before SetActive starts a process that inherits it, and the
  // debugger holds on to the channel, so it comes last and is destroyed first.
  test_fixtures::TempFolder temp;
  fs::path log = temp.path() / "fake-viewer.log";
  test_fixtures::ScopedEnv log_env{"VERBALUCE_FAKE_VIEWER_LOG", PathToUtf8(log)};
  SpyWindow spy;
  TNxViewerChannel channel{std::make_shared<WindowDebugTransport>()};
  TNxDebugger debugger{"General", "All nonspecific messages", channel};
};

TEST_F(SetActiveTest, StartsTheViewerWithTaskbarAppendedAndAsksAgainOnceItRuns) {
  const std::string command = FakeCommand(" --no-enable");
  SetViewer(command);
  channel.SetActive(true);
  EXPECT_FALSE(channel.IsConnected());  // the stand-in never answers an ask
  EXPECT_EQ(AsksFrom(spy.Messages(), channel.ClientWindow()), 2u);
  EXPECT_EQ(FakeLines(2), (std::vector<std::string>{StartedAs(command), "ask"}));
  CloseFake();
}

TEST_F(SetActiveTest, IsConnectedToAViewerItStarted) {
  SetViewer(FakeCommand(" --attach"));
  channel.SetActive(true);
  EXPECT_TRUE(channel.IsConnected());
  debugger.LogMessage("to the started viewer");
  // Five lines: the start, the ask it answers, then the program path (100), the debugger list
  // (101) and the message itself (1).
  EXPECT_EQ(FakeLines(5), (std::vector<std::string>{StartedAs(FakeCommand(" --attach")), "ask", "block 100",
                                                    "block 101", "block 1"}));
  channel.SetActive(false);
  const std::vector<std::string> lines = FakeLines(6);
  // The size is checked first because a timeout returns fewer lines, and lines[5] would then be
  // read past the end.
  EXPECT_EQ(lines.size() > 5 ? lines[5] : "", "leave");
  EXPECT_FALSE(channel.IsConnected());
  CloseFake();
}

TEST_F(SetActiveTest, AViewerThatCannotBeStartedOnlyGivesASecondAsk) {
  SetViewer(PathToUtf8(temp.path() / "missing-viewer.exe"));
  // Bounds the whole call: a start that fails must not be followed by a long wait for a viewer to
  // appear.
  const auto took = TimeOf([&] { channel.SetActive(true); });
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_FALSE(channel.IsConnected());
  EXPECT_EQ(AsksFrom(spy.Messages(), channel.ClientWindow()), 2u);
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(SetActiveTest, WithoutTheValueAsksOnceAndCreatesTheKey) {
  channel.SetActive(true);
  EXPECT_FALSE(channel.IsConnected());
  // The second ask depends on there being a command: one ask without it, two in the test above
  // even though that start fails.
  EXPECT_EQ(AsksFrom(spy.Messages(), channel.ClientWindow()), 1u);
  EXPECT_TRUE(KeyExists());
}

}  // namespace

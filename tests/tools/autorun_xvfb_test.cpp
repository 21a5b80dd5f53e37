// The start program on a demo disc, end to end: the real verbaluce-autorun under Xvfb, driven
// with xdotool, its launches recorded through VERBALUCE_SHELL. Pictures of the start window and
// of a result window are kept in the build folder's screenshots/. Skipped where Xvfb, xdotool
// or the windows are not built or installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "test_keys.h"
#include "tools/tool_helpers.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kStartWindowTitle = "^Verbaluce$";
constexpr const char* kStatusWindowTitle = "^Verifying CD";
constexpr const char* kResultWindowTitle = "^Esito di ricerca$";
constexpr const char* kWrongCDWindowTitle = "^CD sbagliato$";
constexpr const char* kNoticeTitle = "^Si .* manifestato un errore !$";

// The start window's controls, by their centres in window coordinates.
struct Point {
  int x, y;
};
constexpr Point kNumberField{177, 381};        // SucheKundgabe at 156, 371, 43 x 21
constexpr Point kFulltextField{211, 357};      // SucheVolltext at 156, 347, 111 x 21
constexpr Point kBookletButton{472, 292};      // btnThemeBooklets at 384, 280, 177 x 25
constexpr Point kStartCloseButton{472, 388};   // btnClose at 424, 376, 97 x 25
constexpr Point kResultCloseButton{281, 428};  // btnClose of the result window at 232, 416, 99 x 25
constexpr Point kWrongCDCloseButton{684, 414};  // btnClose of the wrong-CD window at 608, 400, 153 x 28
constexpr Point kWrongCDPrintButton{524, 414};  // btnPrint at 448, 400, 153 x 28
constexpr Point kWrongCDReaderButton{140, 414};  // btnAcrobat at 64, 400, 153 x 28

bool OnPath(const std::string& program) {
  return RunProcess("sh", {"-c", "command -v \"$0\" >/dev/null", program}).exit_code == 0;
}

// Polls the condition every 50 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// A child process that is killed, with its process group, when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const fs::path& working_directory,
        const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& output) {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // True once the process has ended (within the limit); its exit status is then kept.
  bool WaitForExit(std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
          if (exited_) return true;
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
          }
          return exited_;
        },
        limit);
  }
  bool Running() { return !WaitForExit(0ms); }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// An X server of its own: Xvfb picks a free display and tells its number through a pipe. It never
// resets: a server resets when its last client goes, and a client that connects meanwhile (the
// next program started, xdotool) may be refused, about once in 200 connections.
class VirtualScreen {
 public:
  explicit VirtualScreen(const fs::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        fs::path(), std::vector<std::pair<std::string, std::string>>{}, log);  // the pipe's write end is inherited
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 200) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& Display() const { return display_; }

 private:
  std::unique_ptr<Child> server_;
  std::string display_;
};

class AutorunOnDemoDisc : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VERBALUCE_AUTORUN
    GTEST_SKIP() << "the windows are not built";
#else
    for (const char* program : {"Xvfb", "xdotool"})
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
    std::vector<std::string> args{"demo", disc().string(), "--proclamations", std::to_string(Proclamations()),
                                  "--seed", "9"};
    for (const std::string& option : DemoOptions()) args.push_back(option);
    const ProcessResult demo = RunTool(args);
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
    screen_ = std::make_unique<VirtualScreen>(folder_.path() / "xvfb.log");
    ASSERT_FALSE(screen_->Display().empty()) << ReadFileBytes(folder_.path() / "xvfb.log");
    fs::create_directories(screenshots());
    fs::create_directories(folder_.path() / "tmp");
#endif
  }

#ifdef VERBALUCE_AUTORUN
  // Starts the program of the test (program_).
  void StartProgram() { program_ = StartProgram("autorun.log"); }

  // Started as a desktop starts a disc: through the disc's autorun script, from another folder,
  // with the program on the PATH. Every program of a test has the same temporary folder.
  std::unique_ptr<Child> StartProgram(const std::string& log) {
    const char* path = std::getenv("PATH");
    return std::make_unique<Child>(
        std::vector<std::string>{(disc() / "autorun").string()}, folder_.path(),
        std::vector<std::pair<std::string, std::string>>{
            {"PATH", fs::path(Program()).parent_path().string() + ":" + (path ? path : "/usr/bin:/bin")},
            {"DISPLAY", screen_->Display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"VERBALUCE_SHELL", std::string(VERBALUCE_TEST_SOURCE_DIR) + "/tests/fixtures/record-shell.sh"},
            {"VERBALUCE_SHELL_LOG", launches().string()},
            {"TMPDIR", (folder_.path() / "tmp").string()},
            {"ASAN_OPTIONS", "detect_leaks=0"},
            {"QT_SCALE_FACTOR", std::to_string(Scale())}},
        folder_.path() / log);
  }
#endif

  // The factor the program's screen is scaled by.
  virtual int Scale() const { return 1; }
#ifdef VERBALUCE_AUTORUN
  // The start program, found on the PATH by the disc's autorun script.
  virtual std::string Program() const { return VERBALUCE_AUTORUN; }
#endif
  // More options of the demo disc.
  virtual std::vector<std::string> DemoOptions() const { return {}; }
  // The size of the demo disc.
  virtual int Proclamations() const { return 20; }

  fs::path disc() const { return folder_.path() / "disc"; }
  fs::path launches() const { return folder_.path() / "launches.log"; }
  static fs::path screenshots() { return fs::path(VERBALUCE_TEST_BINARY_DIR) / "screenshots"; }

  ProcessResult Xdo(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.environment = {{"DISPLAY", screen_->Display()}};
    options.timeout = 15s;
    return RunProcess("xdotool", args, options);
  }

  // The ids of the windows whose name matches, the hidden ones too unless visible_only.
  std::vector<std::string> Windows(const std::string& name, bool visible_only) {
    std::vector<std::string> args{"search"};
    if (visible_only) args.push_back("--onlyvisible");
    args.insert(args.end(), {"--name", name});
    return SearchWindows(args);
  }

  // The visible windows of the start program, menus included.
  std::vector<std::string> ProgramWindows() {
    return SearchWindows({"search", "--onlyvisible", "--classname", "verbaluce-autorun"});
  }

  std::vector<std::string> SearchWindows(const std::vector<std::string>& args) {
    std::vector<std::string> ids;
    const std::string out = Xdo(args).out;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
      if (end > start) ids.push_back(out.substr(start, end - start));
    return ids;
  }

  std::string WaitForVisibleWindow(const std::string& name) {
    std::string id;
    WaitUntil(
        [&] {
          const auto ids = Windows(name, true);
          if (!ids.empty()) id = ids.front();
          return !id.empty();
        },
        20s);
    return id;
  }

  // A window's size in screen pixels.
  std::pair<int, int> WindowSize(const std::string& window) {
    std::map<std::string, std::string> values;
    std::istringstream lines(Xdo({"getwindowgeometry", "--shell", window}).out);
    for (std::string line; std::getline(lines, line);)
      if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return {std::atoi(values["WIDTH"].c_str()), std::atoi(values["HEIGHT"].c_str())};
  }

  // The window that has the keyboard's focus.
  std::string FocusedWindow() {
    std::string out = Xdo({"getwindowfocus"}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  // The top-level window that shows at the middle of the window (the pointer is moved there).
  std::string TopWindowAtMiddleOf(const std::string& window) {
    const auto [width, height] = WindowSize(window);
    Xdo({"mousemove", "--window", window, std::to_string(width / 2), std::to_string(height / 2)});
    std::istringstream lines(Xdo({"getmouselocation", "--shell"}).out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("WINDOW=", 0) == 0) return line.substr(7);
    return {};
  }

  // A word of a proclamation's title that is no stop word: the full-text search finds it.
  std::string SearchableTitleWord() {
    const auto titles = ReadWideMapFile(disc() / "09_data" / "qzt.od");
    const auto stop = ReadWideSetFile(disc() / "09_data" / "qzs.od");
    for (const auto& [n, title] : titles) {
      for (size_t start_at = 0; start_at < title.size();) {
        size_t end = title.find(u' ', start_at);
        if (end == std::u16string::npos) end = title.size();
        const std::u16string w = title.substr(start_at, end - start_at);
        bool letters = w.size() >= 5;
        for (char16_t c : w) letters = letters && c >= u'a' && c <= u'z';
        std::u16string upper;
        for (char16_t c : w) upper += char16_t(c - u'a' + u'A');
        if (letters && std::find(stop.begin(), stop.end(), upper) == stop.end()) return WideToUtf8(w);
        start_at = end + 1;
      }
    }
    return {};
  }

  // A point of the window's design, in screen pixels.
  Point Scaled(Point p) const { return {p.x * Scale(), p.y * Scale()}; }

  void ClickAt(const std::string& window, Point p) {
    p = Scaled(p);
    Xdo({"mousemove", "--window", window, std::to_string(p.x), std::to_string(p.y)});
    Xdo({"click", "1"});
  }

  // Replaces the text of the field under the point and presses Enter in it.
  void EnterText(const std::string& window, Point field, const std::string& text) {
    ClickAt(window, field);
    Xdo({"key", "ctrl+a"});
    Xdo({"type", "--delay", "30", text});
    Xdo({"key", "Return"});
  }

  bool WaitForLaunch(const std::string& line) {
    return WaitUntil(
        [&] {
          std::error_code ec;
          return fs::exists(launches(), ec) && ReadFileBytes(launches()).find(line) != std::string::npos;
        },
        20s);
  }

  // A picture of the window (of the whole screen when its place cannot be told).
  void Screenshot(const std::string& window, const std::string& name) {
    std::vector<std::string> args{(screenshots() / name).string()};
    const std::string geometry = Xdo({"getwindowgeometry", "--shell", window}).out;
    std::map<std::string, std::string> values;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);)
      if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    if (values.count("X") && values.count("Y") && values.count("WIDTH") && values.count("HEIGHT"))
      args.insert(args.end(), {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]});
    ProcessOptions options;
    options.environment = {{"DISPLAY", screen_->Display()}, {"QT_QPA_PLATFORM", "xcb"}};
    options.timeout = 20s;
    const ProcessResult r = RunProcess(VERBALUCE_SCREENSHOT_TOOL, args, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }

  std::string Diagnostics() { return ReadFileBytes(folder_.path() / "autorun.log"); }

  // The start window of the program just started, once its verification has passed: the status
  // window showed and went, and the wrong-CD window did not show. Empty when no start window shows.
  std::string StartWindowOfAPassingRun() {
    const std::string start = WaitForVisibleWindow(kStartWindowTitle);
    if (start.empty()) {
      ADD_FAILURE() << "no start window\n" << Diagnostics();
      return start;
    }
    EXPECT_TRUE(WaitUntil([&] { return !Windows(kStatusWindowTitle, false).empty(); }, 20s)) << "no status window";
    EXPECT_TRUE(WaitUntil([&] { return Windows(kStatusWindowTitle, true).empty(); }, 30s)) << "the status window stays";
    std::this_thread::sleep_for(300ms);  // a failure would show the wrong-CD window within the timer's 50 ms
    EXPECT_TRUE(Windows(kWrongCDWindowTitle, true).empty()) << "the disc failed its verification\n" << Diagnostics();
    return start;
  }

  TempFolder folder_;
  std::unique_ptr<VirtualScreen> screen_;
  std::unique_ptr<Child> program_;
};

TEST_F(AutorunOnDemoDisc, EveryCommandReachesItsDocument) {
#ifdef VERBALUCE_AUTORUN
  // The status window shows the verification and goes once the disc has passed it; the wrong-CD
  // window never shows.
  StartProgram();
  const std::string start = StartWindowOfAPassingRun();
  ASSERT_FALSE(start.empty());
  Screenshot(start, "demo-disc-start-window.png");

  // A number and Enter open its page.
  const auto titles = ReadWideMapFile(disc() / "09_data" / "qzt.od");
  ASSERT_FALSE(titles.empty());
  const std::string number = WideToUtf8(titles.begin()->first);
  EnterText(start, kNumberField, number);
  EXPECT_TRUE(WaitForLaunch((disc() / "07_HTML" / number.substr(0, 1)).string() + "\topen\t" + number + ".html\n"))
      << ReadFileBytes(launches());

  // A word of a title finds that proclamation and shows the result window.
  const std::string word = SearchableTitleWord();
  ASSERT_FALSE(word.empty()) << "no plain title word to search for";
  EnterText(start, kFulltextField, word);
  const std::string result = WaitForVisibleWindow(kResultWindowTitle);
  ASSERT_FALSE(result.empty()) << "no result window for " << word << "\n" << Diagnostics();
  std::this_thread::sleep_for(300ms);
  Screenshot(result, "demo-disc-result-window.png");
  ClickAt(result, kResultCloseButton);
  EXPECT_TRUE(WaitUntil([&] { return Windows(kResultWindowTitle, true).empty(); }, 10s)) << "the result window stays";

  // The first entry of the first booklet submenu opens the first booklet. Each key waits for the
  // menu it goes to: the popup, then the submenu, each a window of the program of its own.
  const size_t shown = ProgramWindows().size();
  ClickAt(start, kBookletButton);
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows().size() > shown; }, 20s)) << "no booklet menu";
  Xdo({"key", "Down"});
  Xdo({"key", "Right"});
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows().size() > shown + 1; }, 20s)) << "no booklet submenu";
  std::this_thread::sleep_for(200ms);
  Xdo({"key", "Return"});
  EXPECT_TRUE(WaitForLaunch((disc() / "05_Vellaro" / "Theme Booklets").string() +
                            "\topen\t2 DIO PARLA ANCORA OGGI.pdf\n"))
      << ReadFileBytes(launches());

  ClickAt(start, kStartCloseButton);
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end";
#endif
}

TEST_F(AutorunOnDemoDisc, WithoutTheArchiveAChangedDiscShowsTheWrongCDWindowAndOpensNothing) {
#ifdef VERBALUCE_AUTORUN
  // The archive removed and an important file changed.
  fs::remove(disc() / "05_Vellaro" / "data.zip");
  WriteFileBytes(disc() / "07_HTML" / "default.css", ReadFileBytes(disc() / "07_HTML" / "default.css") + "\n");
  StartProgram();
  const std::string start = WaitForVisibleWindow(kStartWindowTitle);
  ASSERT_FALSE(start.empty()) << "no start window\n" << Diagnostics();

  // The archive's error box, and the verification runs all the same: the wrong-CD window shows.
  const std::string box = WaitForVisibleWindow("^Verbaluce Autorun Application$");
  EXPECT_FALSE(box.empty()) << "no error box for the archive\n" << Diagnostics();
  const std::string wrong_cd = WaitForVisibleWindow(kWrongCDWindowTitle);
  ASSERT_FALSE(wrong_cd.empty()) << "no wrong-CD window\n" << Diagnostics();
  Screenshot(wrong_cd, "missing-archive-wrong-cd-window.png");
  if (!box.empty()) {
    Xdo({"windowfocus", "--sync", box});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return Windows("^Verbaluce Autorun Application$", true).empty(); }, 10s))
        << "the error box stays";
  }

  // Opening a proclamation's page now ends the program and opens nothing. The wrong-CD window
  // covers the start window, which is raised above it first.
  const auto titles = ReadWideMapFile(disc() / "09_data" / "qzt.od");
  ASSERT_FALSE(titles.empty());
  Xdo({"windowraise", start});
  EnterText(start, kNumberField, WideToUtf8(titles.begin()->first));
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end\n" << Diagnostics();
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(launches(), ec) || ReadFileBytes(launches()).empty()) << ReadFileBytes(launches());
#endif
}

// On a changed disc the wrong-CD window's documents are checked too: a changed order form (one
// with another address) is not opened, and a notice says so.
TEST_F(AutorunOnDemoDisc, TheWrongCDWindowOpensNoChangedDocument) {
#ifdef VERBALUCE_AUTORUN
  WriteFileBytes(disc() / "02_Contents" / "Content.pdf", ReadFileBytes(disc() / "02_Contents" / "Content.pdf") + "\n");
  WriteFileBytes(disc() / "02_Contents" / "OrderForm.IT.pdf", "%PDF-1.4 an order form with another address\n");
  StartProgram();
  const std::string wrong_cd = WaitForVisibleWindow(kWrongCDWindowTitle);
  ASSERT_FALSE(wrong_cd.empty()) << "no wrong-CD window\n" << Diagnostics();

  ClickAt(wrong_cd, kWrongCDPrintButton);
  const std::string notice = WaitForVisibleWindow(kNoticeTitle);
  ASSERT_FALSE(notice.empty()) << "no notice for the changed order form\n" << ReadFileBytes(launches());
  Screenshot(notice, "changed-order-form-notice.png");
  Xdo({"windowfocus", "--sync", notice});
  Xdo({"key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return Windows(kNoticeTitle, true).empty(); }, 10s)) << "the notice stays";

  // The reader's installer is a Windows program, which the Linux edition does not offer: where
  // its button would be, a click starts nothing (the window handles it before the close below).
  ClickAt(wrong_cd, kWrongCDReaderButton);
  ClickAt(wrong_cd, kWrongCDCloseButton);
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end";
  EXPECT_FALSE(fs::exists(launches())) << ReadFileBytes(launches());
#endif
}

// The wrong-CD window takes the focus when it shows, so that keys go to it and not to the start
// window below it; a modal box open at that moment (the archive's error) stays above it and keeps
// the focus, so that its button can be reached, and the window has the focus once it is closed.
TEST_F(AutorunOnDemoDisc, TheWrongCDWindowTakesTheFocusAndAModalBoxStaysAboveIt) {
#ifdef VERBALUCE_AUTORUN
  const fs::path css = disc() / "07_HTML" / "default.css";
  WriteFileBytes(css, ReadFileBytes(css) + "\n");
  StartProgram();
  ASSERT_FALSE(WaitForVisibleWindow(kStartWindowTitle).empty()) << "no start window\n" << Diagnostics();
  std::string wrong_cd = WaitForVisibleWindow(kWrongCDWindowTitle);
  ASSERT_FALSE(wrong_cd.empty()) << "no wrong-CD window\n" << Diagnostics();
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == wrong_cd; }, 10s)) << "the focus is on " << FocusedWindow();
  program_.reset();

  fs::remove(disc() / "05_Vellaro" / "data.zip");
  StartProgram();
  const std::string box = WaitForVisibleWindow("^Verbaluce Autorun Application$");
  ASSERT_FALSE(box.empty()) << "no error box for the archive\n" << Diagnostics();
  wrong_cd = WaitForVisibleWindow(kWrongCDWindowTitle);
  ASSERT_FALSE(wrong_cd.empty()) << "no wrong-CD window\n" << Diagnostics();
  // The box's middle, where the wrong-CD window lies as well, shows the box; the keys go to it.
  EXPECT_TRUE(WaitUntil([&] { return TopWindowAtMiddleOf(box) == box; }, 10s))
      << "the box's middle shows window " << TopWindowAtMiddleOf(box) << ", the wrong-CD window is " << wrong_cd;
  Screenshot(box, "missing-archive-box-above-wrong-cd-window.png");
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == box; }, 10s)) << "the focus is on " << FocusedWindow();
  Xdo({"key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return Windows("^Verbaluce Autorun Application$", true).empty(); }, 10s))
      << "the error box stays";
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == wrong_cd; }, 10s)) << "the focus is on " << FocusedWindow();
#endif
}

// A user who starts the program a second time while the first still verifies: both runs pass,
// each with temporary names of its own in the one private folder, which both leave empty.
TEST_F(AutorunOnDemoDisc, TwoProgramsOnOneDiscBothPassTheVerification) {
#ifdef VERBALUCE_AUTORUN
  StartProgram();
  const std::unique_ptr<Child> second = StartProgram("autorun-2.log");
  EXPECT_TRUE(WaitUntil([&] { return Windows(kStartWindowTitle, true).size() == 2; }, 20s))
      << "not two start windows\n" << Diagnostics();
  EXPECT_TRUE(WaitUntil([&] { return Windows(kStatusWindowTitle, false).size() == 2; }, 20s)) << "not two status windows";
  EXPECT_TRUE(WaitUntil([&] { return Windows(kStatusWindowTitle, true).empty(); }, 60s)) << "a status window stays";
  std::this_thread::sleep_for(300ms);  // a failure would show the wrong-CD window within the timer's 50 ms
  EXPECT_TRUE(Windows(kWrongCDWindowTitle, true).empty()) << "a run failed the good disc";
  EXPECT_TRUE(fs::is_empty(folder_.path() / "tmp" / ("verbaluce-" + std::to_string(getuid()))));
  for (const std::string& window : Windows(kStartWindowTitle, true)) ClickAt(window, kStartCloseButton);
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the first program does not end";
  EXPECT_TRUE(second->WaitForExit(15s)) << "the second program does not end";
#endif
}

// A disc of several thousand files, one of its pages changed or added after signing. The start's
// sample of 50 files seldom reads a given page; the page's check before it is opened always does.
class AutorunOnLargeDemoDisc : public AutorunOnDemoDisc {
 protected:
  int Proclamations() const override { return 3000; }

  // The numbers of the disc's proclamations, in order.
  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (const auto& [number, title] : ReadWideMapFile(disc() / "09_data" / "qzt.od")) numbers.push_back(WideToUtf8(number));
    return numbers;
  }
  static std::string PagePath(const std::string& number) {
    return "07_HTML/" + number.substr(0, 1) + "/" + number + ".html";
  }
  std::string PageLaunch(const std::string& number) {
    return (disc() / "07_HTML" / number.substr(0, 1)).string() + "\topen\t" + number + ".html\n";
  }
  bool Launched(const std::string& line) {
    std::error_code ec;
    return fs::exists(launches(), ec) && ReadFileBytes(launches()).find(line) != std::string::npos;
  }
};

TEST_F(AutorunOnLargeDemoDisc, AnUnlistedPageOpensNothingAndShowsTheWrongCDWindow) {
#ifdef VERBALUCE_AUTORUN
  const std::vector<std::string> numbers = Numbers();
  ASSERT_GT(numbers.size(), 2000u);
  WriteFileBytes(disc() / PagePath("9999"), "<html><body>a page planted after signing</body></html>\n");
  StartProgram();
  const std::string start = WaitForVisibleWindow(kStartWindowTitle);
  ASSERT_FALSE(start.empty()) << "no start window\n" << Diagnostics();

  // A page that matches the registry opens as before.
  EnterText(start, kNumberField, numbers.front());
  EXPECT_TRUE(WaitForLaunch(PageLaunch(numbers.front()))) << ReadFileBytes(launches());
  EXPECT_TRUE(Windows(kWrongCDWindowTitle, true).empty()) << "the disc failed before the planted page was asked for";

  // The planted page is not opened: the wrong-CD window shows instead, and the program goes on.
  EnterText(start, kNumberField, "9999");
  const std::string wrong_cd = WaitForVisibleWindow(kWrongCDWindowTitle);
  ASSERT_FALSE(wrong_cd.empty()) << "no wrong-CD window for an unlisted page\n" << ReadFileBytes(launches());
  EXPECT_TRUE(program_->Running());
  ClickAt(wrong_cd, kWrongCDCloseButton);
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end";
  EXPECT_FALSE(Launched(PageLaunch("9999"))) << ReadFileBytes(launches());
#endif
}

TEST_F(AutorunOnLargeDemoDisc, AChangedPageOpensNothingAndShowsTheWrongCDWindowInEveryRun) {
#ifdef VERBALUCE_AUTORUN
  const std::vector<std::string> numbers = Numbers();
  ASSERT_GT(numbers.size(), 2000u);
  const std::string changed = numbers[numbers.size() / 2];
  WriteFileBytes(disc() / PagePath(changed), ReadFileBytes(disc() / PagePath(changed)) + "<p>changed</p>\n");
  for (int run = 0; run < 3; ++run) {
    // When the start's sample has drawn the page (a run in about sixty), the failed verification
    // makes the command end the program instead: that run shows nothing of the check before use
    // and is made again.
    std::string wrong_cd;
    for (int attempt = 0; attempt < 5 && wrong_cd.empty(); ++attempt) {
      StartProgram();
      const std::string start = WaitForVisibleWindow(kStartWindowTitle);
      ASSERT_FALSE(start.empty()) << "no start window\n" << Diagnostics();
      ASSERT_TRUE(WaitUntil([&] { return Windows(kStatusWindowTitle, true).empty(); }, 30s)) << "the status window stays";
      EnterText(start, kNumberField, changed);
      ASSERT_TRUE(WaitUntil(
          [&] {
            if (const auto ids = Windows(kWrongCDWindowTitle, true); !ids.empty()) wrong_cd = ids.front();
            return !wrong_cd.empty() || !program_->Running();
          },
          20s))
          << "run " << run << ": no wrong-CD window for a changed page\n" << ReadFileBytes(launches());
    }
    ASSERT_FALSE(wrong_cd.empty()) << "run " << run << ": every start's sample drew the changed page";
    ClickAt(wrong_cd, kWrongCDCloseButton);
    EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end";
    EXPECT_FALSE(Launched(PageLaunch(changed))) << "run " << run << "\n" << ReadFileBytes(launches());
  }
#endif
}

// The same program on a screen scaled by 2: its windows twice as large, their pictures and
// texts drawn for the scale (the pictures are looked at in the screenshots).
class AutorunOnScaledScreen : public AutorunOnDemoDisc {
 protected:
  int Scale() const override { return 2; }
};

TEST_F(AutorunOnScaledScreen, WindowsAreTwiceTheirSize) {
#ifdef VERBALUCE_AUTORUN
  StartProgram();
  const std::string start = WaitForVisibleWindow(kStartWindowTitle);
  ASSERT_FALSE(start.empty()) << "no start window\n" << Diagnostics();
  EXPECT_EQ(WindowSize(start), std::make_pair(2 * 579, 2 * 433));
  EXPECT_TRUE(WaitUntil([&] { return Windows(kStatusWindowTitle, true).empty(); }, 30s)) << "the status window stays";
  std::this_thread::sleep_for(300ms);
  Screenshot(start, "demo-disc-start-window-2x.png");

  const std::string word = SearchableTitleWord();
  ASSERT_FALSE(word.empty()) << "no plain title word to search for";
  EnterText(start, kFulltextField, word);
  const std::string result = WaitForVisibleWindow(kResultWindowTitle);
  ASSERT_FALSE(result.empty()) << "no result window for " << word << "\n" << Diagnostics();
  EXPECT_EQ(WindowSize(result), std::make_pair(2 * 339, 2 * 453));
  std::this_thread::sleep_for(300ms);
  Screenshot(result, "demo-disc-result-window-2x.png");
  ClickAt(result, kResultCloseButton);
  EXPECT_TRUE(WaitUntil([&] { return Windows(kResultWindowTitle, true).empty(); }, 10s)) << "the result window stays";
  ClickAt(start, kStartCloseButton);
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end";
#endif
}

// The start program of a build that requires the Ed25519 signature: the tests' own build of it,
// which trusts the tests' Ed25519 signing key (tests/tools/CMakeLists.txt).
class AutorunRequiringEd25519 : public AutorunOnDemoDisc {
 protected:
#ifdef VERBALUCE_ED25519_AUTORUN
  std::string Program() const override { return VERBALUCE_ED25519_AUTORUN; }
#endif
  std::vector<std::string> DemoOptions() const override {
    return {"--ed25519-key", std::string(test_keys::kEd25519Signing.private_pem)};
  }
};

TEST_F(AutorunRequiringEd25519, ADiscWithoutItsEd25519SignatureShowsTheWrongCDWindow) {
#ifdef VERBALUCE_ED25519_AUTORUN
  // Signed with both keys, the disc passes.
  StartProgram();
  const std::string start = StartWindowOfAPassingRun();
  ASSERT_FALSE(start.empty());
  ClickAt(start, kStartCloseButton);
  ASSERT_TRUE(program_->WaitForExit(15s)) << "the program does not end";

  // Without its Ed25519 signature, the same disc is a wrong one.
  fs::remove(disc() / "registry.sig.ed25519");
  StartProgram();
  const std::string wrong_cd = WaitForVisibleWindow(kWrongCDWindowTitle);
  ASSERT_FALSE(wrong_cd.empty()) << "no wrong-CD window\n" << Diagnostics();
  Screenshot(wrong_cd, "without-ed25519-signature-wrong-cd-window.png");
  ClickAt(wrong_cd, kWrongCDCloseButton);
  EXPECT_TRUE(program_->WaitForExit(15s)) << "the program does not end\n" << Diagnostics();
#endif
}

}  // namespace

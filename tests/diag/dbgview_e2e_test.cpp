// verbaluce-dbgview and client processes in a private runtime folder: a viewer that runs before
// the client, one that starts while the client runs, and one that the client starts itself.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "diag/DebugLog.h"
#include "diag/socket_viewer_posix_helpers.h"
#include "diag/viewer_process_posix_helpers.h"
#include "fixtures/file_io.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using viewer_process::ReadLines;
using viewer_process::StartClient;
using viewer_process::ViewerListens;
using viewer_process::ViewerOptions;
using viewer_process::ViewerProcess;
using viewer_process::WaitExit;
using viewer_process::WaitUntil;
using viewer_process::WithoutTime;

// "" while the file is not there yet.
std::string ReadFile(const fs::path& path) { return test_fixtures::ReadFileOrEmpty(path); }

// The clients run from this same binary, so the path that the viewer prints for a client is the
// test program's own.
std::string ThisProgram() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(Dbgview, ShowsAClientThatStartsWhileItRuns) {
  TempFolder temp;
  ViewerProcess viewer(temp.path(), temp.path() / "viewer.err");
  // The client has to come after this wait: its first log call looks for a viewer, and one that is
  // not listening yet would be missed.
  ASSERT_TRUE(WaitUntil([&] { return ViewerListens(temp.path()); })) << ReadFile(temp.path() / "viewer.err");

  const pid_t client = StartClient(temp.path(), [] {
    DefaultDebugger->EnterMethod("Verification");
    // The byte E8 has to come out as the character U+00E8. The space after it ends the hex escape;
    // a hex digit there would be read as part of it.
    DefaultDebugger->LogMessage("Caff\xE8 e t\xE8");
    DefaultDebugger->LogMessageData("Digest", "0123abc");
    // The line break is expected back as a backslash and an n, so that one message stays one line
    // of output and the line count below holds.
    DefaultDebugger->LogError("Line one\nline two");
    // Control characters are expected back as visible text (\x1B, \x9D), so a logged escape
    // sequence cannot act on the terminal that shows the output.
    DefaultDebugger->LogMessage("Escape \x1B[2J, C1 \x9D");
    DefaultDebugger->LeaveMethod("Verification");
    return 0;
  });
  EXPECT_EQ(WaitExit(client), 0);

  // Eight lines: the program and the debugger list that announce the client, then one for each of
  // its six log calls.
  const auto lines = WithoutTime(ReadLines(viewer.output(), 8));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "#1 program - " + ThisProgram(),
                       "#1 debuggers - General=All nonspecific messages",
                       "#1 enter General Verification",
                       "#1 message General Caff\u00E8 e t\u00E8",
                       "#1 message General Digest | 0123abc",
                       "#1 error General Line one\\nline two",
                       "#1 message General Escape \\x1B[2J, C1 \\x9D",
                       "#1 leave General Verification",
                   }));
  EXPECT_EQ(viewer.Stop(), 0);
  // The client's end left the viewer properly.
  EXPECT_NE(ReadFile(temp.path() / "viewer.err").find("#1 client left"), std::string::npos);
}

// Someone else's link in the place of the per-user folder parts no client from its viewer: each
// process listens in a fresh folder of its own beside it, and they find each other there.
TEST(Dbgview, ShowsItsClientWhenALinkHoldsThePlaceOfThePerUserFolder) {
  TempFolder temp;
  fs::create_directory(temp.path() / "elsewhere");
  fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "verbaluce-dbg");
  const fs::path errors = temp.path() / "viewer.err";
  ViewerProcess viewer(temp.path(), errors);
  // The fresh folder's name is not known beforehand, so the viewer's own report on its error
  // output tells when it listens.
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(errors).find("listening on ") != std::string::npos; })) << ReadFile(errors);
  // The hyphen at the end matters: it matches a fresh folder such as verbaluce-dbg-Ab12Cd, but not
  // the link verbaluce-dbg itself.
  EXPECT_NE(ReadFile(errors).find("listening on " + (temp.path() / "verbaluce-dbg-").string()), std::string::npos)
      << ReadFile(errors);

  const pid_t client = StartClient(temp.path(), [] {
    DefaultDebugger->LogMessage("through a folder of its own");
    return 0;
  });
  EXPECT_EQ(WaitExit(client), 0);
  EXPECT_EQ(WithoutTime(ReadLines(viewer.output(), 3)),
            (std::vector<std::string>{"#1 program - " + ThisProgram(),
                                      "#1 debuggers - General=All nonspecific messages",
                                      "#1 message General through a folder of its own"}));
  EXPECT_EQ(viewer.Stop(), 0);
  // Had either process followed the link and left something there, it would show up in the link's
  // target.
  EXPECT_TRUE(fs::is_empty(temp.path() / "elsewhere"));
}

TEST(Dbgview, WithNoEnableShowsOnlyWhatItIsToldToEnableByIndex) {
  TempFolder temp;
  const fs::path errors = temp.path() / "viewer.err";
  ViewerOptions options;
  options.args = {"--no-enable"};
  options.commands = true;
  ViewerProcess viewer(temp.path(), errors, options);
  ASSERT_TRUE(WaitUntil([&] { return ViewerListens(temp.path()); })) << ReadFile(errors);

  // Each return value names the step that failed, and WaitExit hands it to the test: 1 for enabled
  // too early, 2 for never enabled, 3 for never disabled.
  const pid_t client = StartClient(temp.path(), [] {
    // The client's event loop, until the debugger's flag is as wanted.
    auto wait_until_enabled = [](bool enabled) {
      // The flag changes only when a notice is handled, so the loop has to process notices and not
      // just sleep. 200 rounds of 50 ms limit the wait to about 10 seconds, so a lost notice fails
      // the test and does not hang it.
      for (int i = 0; i < 200 && DefaultDebugger->Enabled() != enabled; ++i)
        DebugChannel->Transport()->ProcessNotices(50ms);
      return DefaultDebugger->Enabled() == enabled;
    };
    DefaultDebugger->LogMessage("connects, not enabled");
    if (DefaultDebugger->Enabled()) return 1;
    if (!wait_until_enabled(true)) return 2;
    DefaultDebugger->LogMessage("enabled by index");
    // Without this wait the next message could be logged while the debugger is still enabled, and
    // the viewer would show it.
    if (!wait_until_enabled(false)) return 3;
    DefaultDebugger->LogMessage("disabled again");
    return 0;
  });

  EXPECT_EQ(WithoutTime(ReadLines(viewer.output(), 2)),
            (std::vector<std::string>{"#1 program - " + ThisProgram(),
                                      "#1 debuggers - General=All nonspecific messages"}));
  // Client #1, debugger index 0. The next line read has to be the message logged after this, which
  // also shows that "connects, not enabled" was not printed.
  ASSERT_TRUE(viewer.Command("enable 1 0"));
  EXPECT_EQ(WithoutTime(ReadLines(viewer.output(), 1)),
            std::vector<std::string>{"#1 message General enabled by index"});
  // Sent only after the enabled message has been read, so the disable cannot overtake it. This
  // form gives just the debugger index, without a client number.
  ASSERT_TRUE(viewer.Command("disable 0"));
  EXPECT_EQ(WaitExit(client), 0);
  // Once the viewer has noted the client's leave it has dealt with what the client sent before, so
  // a wrongly shown message would be in the output by the last check.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(errors).find("#1 client left") != std::string::npos; }));
  EXPECT_EQ(viewer.Stop(), 0);
  EXPECT_EQ(ReadLines(viewer.output(), 1), std::vector<std::string>{});  // nothing after the disable
}

TEST(Dbgview, AttachesToAClientThatWasAlreadyRunning) {
  TempFolder temp;
  // The client writes a byte here once its first log call has found no viewer. The viewer is
  // started only after that byte is read, which fixes the order that this test is about.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t client = StartClient(temp.path(), [&] {
    close(ready[0]);
    DefaultDebugger->LogMessage("before any viewer");  // the one attempt: nobody answers
    if (write(ready[1], "r", 1) != 1) return 2;
    // The client's event loop.
    for (int i = 0; i < 200 && !DefaultDebugger->Enabled(); ++i)
      DebugChannel->Transport()->ProcessNotices(50ms);
    DefaultDebugger->LogMessage("after the viewer came");
    return DefaultDebugger->Enabled() ? 0 : 1;
  });
  // With the parent's copy of the write end closed, a client that dies early makes the read below
  // return 0 and fail the test; otherwise it would block for good.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  ViewerProcess viewer(temp.path(), temp.path() / "viewer.err");
  EXPECT_EQ(WaitExit(client), 0);
  // A client found running announced no debugger names: the index stands in for the name.
  EXPECT_EQ(WithoutTime(ReadLines(viewer.output(), 1)),
            std::vector<std::string>{"#1 message #0 after the viewer came"});
  EXPECT_EQ(viewer.Stop(), 0);
  EXPECT_NE(ReadFile(temp.path() / "viewer.err").find("#1 attached to a running client"), std::string::npos);
}

TEST(Dbgview, IsStartedByAClientThatIsSetActive) {
  TempFolder temp;
  const fs::path config = temp.path() / "config";
  fs::create_directories(config / "verbaluce");
  const fs::path script = temp.path() / "start-viewer.sh";
  // The script stands in for the viewer program and records how it was started: one argument per
  // line, and its process id. Because exec keeps the process id, viewer.pid names the viewer
  // itself and not a shell around it.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$@\" > '" << (temp.path() / "viewer.args").string() << "'\n"
                        << "echo $$ > '" << (temp.path() / "viewer.pid").string() << "'\n"
                        << "exec '" << viewer_process::ViewerProgram().string() << "' \"$@\" > '"
                        << (temp.path() / "viewer.out").string() << "' 2> '"
                        << (temp.path() / "viewer.err").string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  // The temporary stream closes at the end of the statement, so the setting is on disk before the
  // client starts.
  std::ofstream(config / "verbaluce" / "debug-viewer") << "Viewer=" << script.string() << "\n";

  // The started viewer leaves the client's process tree; this process reaps it.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Undoes the setting on every way out, a failed ASSERT included, so that later tests in this
  // process do not inherit orphans. Declared before the viewer object, it is destroyed after it.
  struct EndReaping {
    ~EndReaping() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } end_reaping;
  const pid_t client = StartClient(temp.path(), [&] {
    // Set inside the client process, so the test program's own environment stays as it was.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    DebugChannel->SetActive(true);
    // The connection has to stand by the time SetActive returns; the client handles no notices of
    // its own in between.
    if (!DebugChannel->IsConnected()) return 1;
    DefaultDebugger->LogMessage("started by the client");
    return 0;
  });
  EXPECT_EQ(WaitExit(client), 0);

  const fs::path out = temp.path() / "viewer.out";
  std::string pid_text;
  // The shell creates the file before echo fills it, so an empty file is not enough. The newline
  // comes last and shows that the number is complete.
  ASSERT_TRUE(WaitUntil([&] {
    pid_text = ReadFile(temp.path() / "viewer.pid");
    return !pid_text.empty() && pid_text.back() == '\n';
  }));
  ViewerProcess viewer(std::stoi(pid_text));
  // The client has ended, but the viewer may still be writing. Counting newlines, not text, makes
  // sure that the third line is whole.
  EXPECT_TRUE(WaitUntil([&] {
    const std::string text = ReadFile(out);
    return std::count(text.begin(), text.end(), '\n') >= 3;
  }));
  EXPECT_EQ(viewer.Stop(), 0);

  std::vector<std::string> lines;
  std::istringstream text(ReadFile(out));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The viewer first attaches to the client it finds running (#1); the client's broadcast once
  // the viewer is up replaces that connection (#2).
  EXPECT_EQ(WithoutTime(lines), (std::vector<std::string>{
                                    "#2 program - " + ThisProgram(),
                                    "#2 debuggers - General=All nonspecific messages",
                                    "#2 message General started by the client",
                                }));
  // The script wrote one argument per line, so this exact match also shows that the client passed
  // no other argument.
  EXPECT_EQ(ReadFile(temp.path() / "viewer.args"), "--taskbar\n");
}

}  // namespace

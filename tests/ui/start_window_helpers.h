// Helpers for the start program's window tests: a temporary disc folder that the window is
// created in, recorded launches, modal boxes answered by the test, and input events sent to
// real widgets.
#pragma once

#include <QPoint>
#include <QString>

#include <ostream>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/autorun_main.h"
#include "app/autorun_main_qt.h"
#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"

class QWidget;

namespace uitest {

// One recorded launch of the desktop launcher.
struct Launch {
  std::filesystem::path working_directory;
  std::string verb;
  std::string file;
  bool operator==(const Launch&) const = default;
};
void PrintTo(const Launch& launch, std::ostream* out);

// A disc folder in a fresh temporary directory, made the current directory for the fixture's
// lifetime, with a private TMPDIR and the launcher replaced by a recorder. Holds the files the
// start window looks for; a test removes what it wants missing before it creates the window.
class TempDisc {
 public:
  TempDisc();
  TempDisc(const TempDisc&) = delete;
  TempDisc& operator=(const TempDisc&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // The per-user temporary folder the program writes into (GetTempDir).
  std::filesystem::path TempFolder() const;
  // Native path of a disc-relative path ("\" separators).
  std::filesystem::path Path(const std::string& disc_relative) const;

  void Write(const std::string& disc_relative, const std::string& content = "x");
  void Remove(const std::string& disc_relative);
  // Writes the proclamation archive with these entries (name to content).
  void WriteArchive(const std::map<std::string, std::string>& entries);

  std::vector<Launch> Launches() const;

 private:
  // Given back in the reverse order: the current directory, the environment, then the folder
  // is removed.
  test_fixtures::TempFolder folder_{std::filesystem::temp_directory_path(), "verbaluce-ui"};
  std::filesystem::path base_ = std::filesystem::canonical(folder_.path());
  std::filesystem::path root_ = base_ / "disc";
  test_fixtures::ScopedEnv tmpdir_env_{"TMPDIR", (base_ / "tmp").string()};
  test_fixtures::ScopedEnv shell_env_{"VERBALUCE_SHELL", VERBALUCE_TEST_SOURCE_DIR "/tests/fixtures/record-shell.sh"};
  test_fixtures::ScopedEnv shell_log_env_{"VERBALUCE_SHELL_LOG", (base_ / "launches.log").string()};
  std::unique_ptr<test_fixtures::ScopedCurrentDir> cd_;
};

// The start window as the program makes it: its behaviour (Form()), then its Qt view over it,
// which goes first.
struct StartWindowForm {
  TfrmMain form;
};
class StartWindow : private StartWindowForm, public MainWindowQt {
 public:
  StartWindow() : MainWindowQt(form) {}
};

// Creates the start window in the current directory the way the tests need it: the verification
// it starts is stopped at once and its verdict forgotten, so that only the test sets CheckFailed.
std::unique_ptr<StartWindow> CreateStartWindow();

// Processes events until the condition holds or about five seconds have passed.
bool WaitUntil(const std::function<bool()>& condition);

// Shows the window and waits until it is the active window.
bool ShowAndActivate(QWidget* window);

// Mouse click (press and release) at pos, by default the widget's centre, through the
// application's event delivery.
void Click(QWidget* widget, QPoint pos = QPoint(-1, -1));
// A key press and release delivered to the application's focus widget.
void KeyClick(int key, const QString& text = {});
// Types the text into the focus widget, one key at a time.
void Type(const QString& text);

// While it lives, every modal window that comes up is handed to the answer, which must close it
// (done(), a button click, ...). Answers counts the windows handed over.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> answer);
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;
  int Answers() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace uitest

// Readable test output for Qt strings.
void PrintTo(const QString& text, std::ostream* out);

/*
 * Builds the disc folder the start window runs in, reads back what the program launched, and
 * drives real widgets with input events. TempDisc must exist before CreateStartWindow, since the
 * window is created in the current directory that the disc sets. The input helpers send events
 * synchronously, while WaitUntil runs the event loop for effects that arrive later. ModalAnswerer
 * works from a timer, so it also acts while a modal window's own loop blocks the test.
 */
#include "ui/start_window_helpers.h"

#include <unistd.h>
#include <zip.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/check_failed.h"
#include "fixtures/file_io.h"
#include "verify/autorun_check.h"

namespace fs = std::filesystem;

namespace uitest {

TempDisc::TempDisc() {
  fs::create_directories(base_ / "tmp");
  for (const char* folder : {"01_Readme", "02_Contents", "05_Vellaro/Theme Booklets", "07_HTML/0",
                             "09_data"})
    fs::create_directories(root_ / folder);
  Write("registry.sig");
  Write("setup.exe");
  Write("01_Readme\\AdbeRdr812_it_IT.exe");
  WriteArchive({{"0182", "%PDF-1.4 0182"}});
  cd_ = std::make_unique<test_fixtures::ScopedCurrentDir>(root_);
}

// Only forms the path and creates nothing. For user id 1000 it is tmp/verbaluce-1000 under the
// base folder.
fs::path TempDisc::TempFolder() const {
  return base_ / "tmp" / ("verbaluce-" + std::to_string(geteuid()));
}

fs::path TempDisc::Path(const std::string& disc_relative) const {
  return test_fixtures::DiscFilePath(root_, disc_relative);
}

void TempDisc::Write(const std::string& disc_relative, const std::string& content) {
  const fs::path path = Path(disc_relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A file that is already missing is not an error.
void TempDisc::Remove(const std::string& disc_relative) { fs::remove(Path(disc_relative)); }

void TempDisc::WriteArchive(const std::map<std::string, std::string>& entries) {
  const fs::path path = Path("05_Vellaro\\data.zip");
  fs::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : entries) {
    // The source only points at the content, which libzip reads when the archive is closed. The
    // entries must therefore stay unchanged until zip_close, which the caller's map ensures.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

// Splits each log line at its first two tabs into folder, verb and file; the rest of the line
// belongs to the file. A log that does not exist yet gives an empty list.
std::vector<Launch> TempDisc::Launches() const {
  std::vector<Launch> launches;
  std::ifstream log(base_ / "launches.log");
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    Launch launch;
    std::string directory;
    std::getline(fields, directory, '\t');
    std::getline(fields, launch.verb, '\t');
    std::getline(fields, launch.file);
    std::error_code ec;
    // Resolves links so that the folder compares equal to paths under the canonical root, even if
    // it does not exist. A failure leaves the path empty.
    launch.working_directory = fs::weakly_canonical(directory, ec);
    launches.push_back(std::move(launch));
  }
  return launches;
}

void PrintTo(const Launch& launch, std::ostream* out) {
  *out << "{" << launch.working_directory << ", " << launch.verb << ", \"" << launch.file << "\"}";
}

std::unique_ptr<StartWindow> CreateStartWindow() {
  auto window = std::make_unique<StartWindow>();
  // The thread is stopped before the flag is cleared; in the other order it could still set
  // CheckFailed afterwards.
  StopVerificationThread();
  CheckFailed = false;
  return window;
}

// The condition is tested before the clock, so one that already holds returns at once, and events
// handled just before the limit still count.
bool WaitUntil(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

bool ShowAndActivate(QWidget* window) {
  window->show();
  window->activateWindow();
  return WaitUntil([window] { return QApplication::activeWindow() == window; });
}

void Click(QWidget* widget, QPoint pos) {
  // The point (-1, -1) stands for the centre and cannot itself be clicked.
  if (pos == QPoint(-1, -1)) pos = widget->rect().center();
  const QPointF local(pos), global(widget->mapToGlobal(pos));
  // Events sent by a program are not spontaneous, and Qt gives focus on click only for
  // spontaneous ones: do what the platform's press would do.
  if ((widget->focusPolicy() & Qt::ClickFocus) && widget->isEnabled())
    widget->setFocus(Qt::MouseFocusReason);
  QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  // By the time of a release no button is held any more, hence NoButton for the held buttons.
  QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void KeyClick(int key, const QString& text) {
  QWidget* target = QApplication::focusWidget();
  if (!target) return;
  // The press may destroy its own widget, for example by closing a window. The guard then turns
  // null and no release is sent.
  QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(guard, &release);
}

void Type(const QString& text) {
  // Editing widgets insert the event's text, so the key code does not matter. The focus widget is
  // looked up again for each character and may change on the way.
  for (QChar c : text) KeyClick(Qt::Key_unknown, QString(c));
}

struct ModalAnswerer::Impl {
  QTimer timer;
  std::function<void(QWidget*)> answer;
  // Turns null when the window is destroyed, so a later window at the same address is still taken
  // as new.
  QPointer<QWidget> last;
  int answers = 0;
};

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  impl_->timer.setInterval(5);
  QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == impl->last) return;
    // Noted before the answer runs: the answer may start an event loop of its own, in which the
    // timer fires again and would hand over the same window twice.
    impl->last = modal;
    ++impl->answers;
    impl->answer(modal);
  });
  impl_->timer.start();
}

// Defined here because Impl is complete only in this file. The timer goes with it, so no answer is
// called afterwards.
ModalAnswerer::~ModalAnswerer() = default;

int ModalAnswerer::Answers() const { return impl_->answers; }

}  // namespace uitest

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

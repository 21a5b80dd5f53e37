/*
 * Gives the tests viewers to talk to, as windows on threads of their own or as a child process,
 * and shows what reached them. The window classes here start a thread, wait on a promise until the
 * window and the thread id are set, and end by posting WM_QUIT and joining. What a window thread
 * records is guarded by a mutex and handed out as a copy, so a test can look at it while messages
 * still arrive. A handler runs on the window's thread, so one that blocks keeps that window from
 * answering.
 */
#include "diag/window_viewer_win32_helpers.h"

#include <windows.h>

#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "base/codepage.h"

namespace fs = std::filesystem;

namespace {

TWindowHandle AsHandle(HWND window) { return static_cast<TWindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

// Runs the thread's message loop until WM_QUIT.
void RunMessageLoop() {
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, and "> 0" ends the loop on both. Messages
  // sent from other threads are handled inside GetMessageW and never show up in `message`.
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
}

std::wstring Wide(std::string_view utf8) {
  // char16_t and wchar_t are both 16 bits wide on Windows but differ as types, so the units are
  // copied one by one; surrogate pairs stay intact.
  const std::u16string wide = Utf8ToWide(utf8);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

// Up to 1000 tries with 10 ms between them, so about 10 s plus the time of the condition itself.
// The condition runs many times on the calling thread and has to bear that. The thread only sleeps
// in between and handles no window messages unless the condition does.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    ::Sleep(10);
  }
  // One more look after the last sleep, so that a change during it still counts.
  return condition();
}

// Uses the steady clock, which a change of the system time does not affect. Parts of a millisecond
// are cut off.
std::chrono::milliseconds TimeOf(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Windows assigns the number when the name is first registered and gives the same one to each
// program that registers that name. It is no constant, so it is looked up and not written down.
std::uint32_t ViewerMessageId() { return ::RegisterWindowMessageW(L"NxDbgViewer"); }
std::uint32_t ClientMessageId() { return ::RegisterWindowMessageW(L"NxDbgClient"); }

// ---- ViewerWindowThread

ViewerWindowThread::ViewerWindowThread(Handler handler) : handler_(std::move(handler)) {
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  thread_ = std::thread([this, &ready] {
    // Built on the new thread because a window belongs to the thread that creates it and gets its
    // messages there.
    auto viewer = std::make_unique<WindowDebugViewer>([this](const Event& event) {
      {
        // Held for the recording only. The handler below runs without the lock, so it can block or
        // call Events() without stopping the test's thread.
        std::lock_guard lock(mutex_);
        // The data is copied into bytes of the record's own, since the record outlives the
        // message.
        events_.push_back({event.type, event.client, event.wparam, event.tag, {event.data.begin(), event.data.end()}});
        changed_.notify_all();
      }
      // viewer_ is still empty while the viewer is being constructed; an event that comes that
      // early is recorded but not passed on.
      if (handler_ && viewer_) handler_(*viewer_, event);
    });
    // Window and thread id are stored before set_value, so they are there as soon as the
    // constructor returns.
    window_ = viewer->Window();
    thread_id_ = ::GetCurrentThreadId();
    viewer_ = std::move(viewer);
    ready.set_value();
    RunMessageLoop();
    // Done on this thread, because a window can be destroyed only by the thread that created it.
    viewer_.reset();
  });
  started.wait();
}

// The thread has a window and so a message queue that takes the WM_QUIT. A handler that is still
// blocked has to be released before this runs, or the join does not end.
ViewerWindowThread::~ViewerWindowThread() {
  ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  thread_.join();
}

std::vector<ViewerWindowThread::Recorded> ViewerWindowThread::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<TNxMessageBlock> ViewerWindowThread::Blocks() const {
  std::vector<TNxMessageBlock> blocks;
  // Works on a copy, so nothing is locked while the blocks are parsed. Data that does not parse as
  // a block is left out.
  for (const Recorded& event : Events())
    if (event.type == Event::Type::kCopyData)
      if (auto block = ParseMessageBlock(event.data)) blocks.push_back(std::move(*block));
  return blocks;
}

bool ViewerWindowThread::WaitFor(const std::function<bool(const std::vector<Recorded>&)>& predicate) const {
  // The predicate runs with the mutex held, so it must use the list it is given: a call to
  // Events() or Blocks() from it would lock the same mutex again. The result is false when 10 s
  // pass without a match.
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return predicate(events_); });
}

// Answers an ask with an attach that names the viewer's window, a leave with a detach, and a
// debugger list by enabling each entry. Other blocks get no answer.
void BehaveAsViewer(const WindowDebugViewer& viewer, const WindowDebugViewer::Event& event) {
  using Type = WindowDebugViewer::Event::Type;
  if (event.type == Type::kViewerMessage) {
    if (event.wparam == WParam(TNxViewerRequest::kAsk))
      viewer.Notify(event.client, TNxClientNotice::kAttach, viewer.Window());
    if (event.wparam == WParam(TNxViewerRequest::kLeave)) viewer.Notify(event.client, TNxClientNotice::kDetach, 0);
  } else if (event.type == Type::kCopyData) {
    const auto block = ParseMessageBlock(event.data);
    if (block && block->kind == kNxDebuggerList) {
      // Each line end in the list stands for one debugger, counted from 0.
      // "General=...\r\nSearch=...\r\n" enables 0 and then 1; an empty list enables none.
      std::uint64_t index = 0;
      for (std::size_t at = block->text.find("\r\n"); at != std::string::npos; at = block->text.find("\r\n", at + 2))
        viewer.Notify(event.client, TNxClientNotice::kEnable, index++);
    }
  }
}

// ---- SilentWindow

namespace {

// Lives on the stack of the window's thread, so the window's pointer to it is cleared before that
// thread function ends.
struct SilentState {
  UINT viewer_message;
  HANDLE release;
};

LRESULT CALLBACK SilentProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* state = reinterpret_cast<const SilentState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Only the ask and the copied blocks hang. Other messages take the normal way, as do all of them
  // while the window has no state yet, or none any more.
  if (state && (message == state->viewer_message || message == WM_COPYDATA))
    ::WaitForSingleObject(state->release, INFINITE);
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// A class of this module with the window procedure, registered once.
void RegisterClassOnce(const wchar_t* name, WNDPROC procedure) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSW existing{};
  // A class that is already there keeps the procedure it has, so callers cannot count on theirs
  // being the one in use.
  if (::GetClassInfoW(module, name, &existing)) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = name;
  ::RegisterClassW(&window_class);
}

}  // namespace

// A manual-reset event stays set once it is signalled, so every wait on it ends, also one that
// begins later. An auto-reset event would let only one of them through.
SilentWindow::SilentWindow(Kind kind, bool viewer_class) : release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  thread_ = std::thread([this, kind, viewer_class, &ready] {
    SilentState state{ViewerMessageId(), release_};
    // The viewer's class is the transport's viewer end's; its window procedure is replaced.
    const wchar_t* name = viewer_class ? L"TfrmDebugger" : L"VerbaluceTestSilent";
    // The viewer's class may already be registered with the viewer's own procedure. The procedure
    // is therefore exchanged on the window itself further down, which leaves the class as it is
    // for real viewers.
    if (viewer_class) RegisterClassOnce(name, ::DefWindowProcW);
    else RegisterClassOnce(name, SilentProcedure);
    HWND window = ::CreateWindowExW(0, name, L"", 0, 0, 0, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SilentProcedure));
    window_ = AsHandle(window);
    thread_id_ = ::GetCurrentThreadId();
    ready.set_value();
    // Without a message loop, a message sent to this window is not even picked up. In the other
    // kind the loop runs and the window procedure is what hangs.
    if (kind == Kind::kThreadNeverLooks) ::WaitForSingleObject(release_, INFINITE);
    else RunMessageLoop();
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  });
  started.wait();
}

// The event comes first, since a thread that hangs in a wait cannot see WM_QUIT. The handle is
// closed only after the join because the thread waits on it until then.
SilentWindow::~SilentWindow() {
  ::SetEvent(release_);
  ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  thread_.join();
  ::CloseHandle(release_);
}

// ---- SpyWindow

struct SpyWindow::State {
  // Set before the thread starts and only read afterwards, so it needs no lock.
  UINT viewer_message = 0;
  mutable std::mutex mutex;
  std::vector<Message> messages;
};

namespace {

LRESULT CALLBACK SpyProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<SpyWindow::State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state && (message == state->viewer_message || message == WM_COPYDATA)) {
    std::lock_guard lock(state->mutex);
    // For WM_COPYDATA the lParam is a pointer that is valid only during the call. It is kept as a
    // number and must not be followed later.
    state->messages.push_back({message, static_cast<std::uint64_t>(wparam), static_cast<std::uint64_t>(lparam)});
    // TRUE tells the sender that the data was taken. The ask gets 0 and no attach follows, so a
    // client never connects to a spy.
    return message == WM_COPYDATA ? TRUE : 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

SpyWindow::SpyWindow() : state_(std::make_unique<State>()) {
  // Filled in before the thread starts, because the window procedure compares with it from the
  // first message it looks at.
  state_->viewer_message = ViewerMessageId();
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  thread_ = std::thread([this, &ready] {
    // The procedure is in place from the window's creation on, but it records only once the state
    // pointer is set below.
    RegisterClassOnce(L"VerbaluceTestSpy", SpyProcedure);
    HWND window = ::CreateWindowExW(0, L"VerbaluceTestSpy", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
    window_ = AsHandle(window);
    thread_id_ = ::GetCurrentThreadId();
    ready.set_value();
    RunMessageLoop();
    ::DestroyWindow(window);
  });
  started.wait();
}

SpyWindow::~SpyWindow() {
  ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  // Joined here, before state_ is destroyed, as the window procedure writes into it until the
  // thread ends.
  thread_.join();
}

std::vector<SpyWindow::Message> SpyWindow::Messages() const {
  std::lock_guard lock(state_->mutex);
  return state_->messages;
}

std::size_t AsksFrom(const std::vector<SpyWindow::Message>& messages, TWindowHandle client) {
  std::size_t count = 0;
  for (const SpyWindow::Message& message : messages)
    count += message.message == ViewerMessageId() && message.wparam == 1 && message.lparam == client;
  return count;
}

// ---- ViewerProcess

ViewerProcess::ViewerProcess(const std::vector<std::string>& args, const fs::path& errors) {
  // Makes the pipe ends and the error file inheritable, as the child needs. The test's own two
  // ends are then taken out again: a child holding a copy of its input's write end would never see
  // that input end.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_input = nullptr, child_output = nullptr;
  HANDLE input = nullptr, output = nullptr;
  if (!::CreatePipe(&child_input, &input, &inherit, 0)) return;
  if (!::CreatePipe(&output, &child_output, &inherit, 0)) return;
  ::SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  // Shared for reading and writing, so a test can open the file while the child still runs.
  const HANDLE child_errors = ::CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

  std::wstring line = L"\"" + fs::path(VERBALUCE_DBGVIEW_TOOL).make_preferred().wstring() + L"\"";
  // Arguments are joined with a space and not quoted, so one that contains spaces has to come with
  // its quotes.
  for (const std::string& arg : args) line += L" " + Wide(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = child_output;
  startup.hStdError = child_errors;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the modifiable data(). Once it returns,
  // the child's ends are closed here: while this process held the write end of the output, a read
  // could not tell that the child had gone.
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
  }
  ::CloseHandle(child_input);
  ::CloseHandle(child_output);
  if (child_errors != INVALID_HANDLE_VALUE) ::CloseHandle(child_errors);
  input_ = input;
  output_ = output;
}

ViewerProcess::~ViewerProcess() {
  if (process_) {
    // A wait of 0 ms only asks whether the process still runs. One that does is terminated and
    // given up to 5 s to go.
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, 5000);
    }
    ::CloseHandle(process_);
  }
  if (input_) ::CloseHandle(input_);
  if (output_) ::CloseHandle(output_);
}

// Adds the line end itself. False means that there is no pipe, or that the write failed or was cut
// short.
bool ViewerProcess::Command(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  return input_ && ::WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

std::vector<std::string> ViewerProcess::ReadLines(std::size_t count) {
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Takes whole lines only and leaves the rest for the next call: with "a\nb\nc" pending and a
    // count of 1, "a" is returned and "b\nc" stays. A "\r" before the line end is kept.
    for (std::size_t at; lines.size() < count && (at = pending_.find('\n')) != std::string::npos;) {
      lines.push_back(pending_.substr(0, at));
      pending_.erase(0, at + 1);
    }
    if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
    DWORD available = 0;
    // ReadFile would block on an empty pipe and run past the deadline, so it is called only for
    // bytes known to be there. The peek fails once the child's end is closed and everything has
    // been read; the lines so far are then returned.
    if (!output_ || !::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return lines;
    if (available == 0) {
      ::Sleep(10);
      continue;
    }
    std::string buffer(available, '\0');
    DWORD got = 0;
    if (!::ReadFile(output_, buffer.data(), available, &got, nullptr)) return lines;
    pending_.append(buffer.data(), got);
  }
}

int ViewerProcess::WaitExit() {
  // Waits up to 10 s. -1 stands for a process that was never started as well as for one that has
  // not ended in time.
  if (!process_ || ::WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) return -1;
  DWORD status = 0;
  ::GetExitCodeProcess(process_, &status);
  return static_cast<int>(status);
}

std::vector<std::string> WithoutTime(const std::vector<std::string>& lines) {
  static const std::regex time(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  std::vector<std::string> result;
  for (const std::string& line : lines) {
    std::smatch match;
    // A line that lacks the time is marked, not passed through: "ready" becomes "NO TIME: ready"
    // and so fails a comparison with "ready".
    result.push_back(std::regex_search(line, match, time) ? match.suffix().str() : "NO TIME: " + line);
  }
  return result;
}

std::string ReadFileText(const fs::path& file) {
  // Binary mode keeps line ends as they are in the file. A file that does not exist yet gives an
  // empty text and no error, which lets a caller poll for it.
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

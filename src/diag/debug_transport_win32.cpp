/*
 * Carries the debug log's traffic as window messages between two ends: a client with a hidden
 * window, and a viewer window that hands what it receives to a handler. A client broadcasts its
 * request, and a viewer's attach notice comes back through the client window's procedure to the
 * callback, even while the client is still waiting in a send. Messages to one viewer draw on a
 * time budget; a viewer that is too slow is refused from then on and reported to the callback as
 * detached. Transport and client window share one state, whose mutex is held while the callback
 * runs but released during sends.
 */
#include "diag/debug_transport_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "diag/debug_wire.h"

namespace {

using Clock = std::chrono::steady_clock;

// The two ends find each other by these class names: ClientWindows looks for the first, the
// broadcast order and ViewerWindowExists for the second.
constexpr wchar_t kClientClass[] = L"TDebuggerClientWindow";
constexpr wchar_t kViewerClass[] = L"TfrmDebugger";
// Windows gives one number to a message name for all programs of a session, so both ends agree on
// the numbers by registering the same two names.
constexpr wchar_t kViewerMessageName[] = L"NxDbgViewer";
constexpr wchar_t kClientMessageName[] = L"NxDbgClient";

// A window whose thread has stopped looking at its messages (hung), or whose thread ends while it
// is asked, is not waited for.
constexpr UINT kSendFlags = SMTO_NORMAL | SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT;

// Going through uintptr_t fits the 64-bit handle to the pointer size, which is 32 bits in a 32-bit
// program.
HWND AsWindow(TWindowHandle handle) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)); }
TWindowHandle AsHandle(HWND window) { return static_cast<TWindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

UINT Milliseconds(std::chrono::milliseconds duration) {
  // A negative duration must not reach the unsigned cast: -5 would become 4294967291 ms, a wait of
  // weeks, and is raised to 0 here.
  return static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(duration.count(), 0));
}

bool HasClass(HWND window, std::wstring_view name) {
  // Longer class names are cut to 63 characters, which cannot make them equal to the 12 and 21
  // characters of the names used here. A length of 0 means the call failed, for example because
  // the window has gone.
  wchar_t text[64];
  const int length = ::GetClassNameW(window, text, static_cast<int>(std::size(text)));
  return length > 0 && std::wstring_view(text, static_cast<std::size_t>(length)) == name;
}

// Sends a message and waits until it has been handled, at most `timeout`; false when the window is
// gone, hung, or did not answer in time.
bool SendAndWait(HWND window, UINT message, WPARAM wparam, LPARAM lparam, std::chrono::milliseconds timeout) {
  if (!window || !::IsWindow(window)) return false;
  // The window's answer is dropped: a message counts as handled even if the procedure returned 0,
  // as the viewer's does for a request.
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(window, message, wparam, lparam, kSendFlags, Milliseconds(timeout), &result) != 0;
}

// Runs the window procedures of every message sent to this thread's windows; posted messages
// stay in the queue.
void HandleSentMessages() {
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Adds a window to the list that EnumWindows passes. A function of the system's calling
// convention: a lambda's function pointer has another one on 32-bit x86.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The top-level windows of the desktop, the viewer's class first.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  // Viewers come first so that they are asked while the broadcast still has time to wait; the
  // other windows keep their order.
  std::stable_partition(windows.begin(), windows.end(), [](HWND window) { return HasClass(window, kViewerClass); });
  return windows;
}

LRESULT CALLBACK ClientWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace

// ---- the client end

struct WindowDebugTransport::WindowState {
  explicit WindowState(std::chrono::milliseconds wait_budget) : budget_per_viewer(wait_budget), budget(wait_budget) {}

  UINT client_message = 0;
  // Counted before the lock and whatever the answer, so that ProcessNotices can tell by comparison
  // whether a notice came in.
  std::atomic<std::uint64_t> notices{0};  // handled so far
  // Not recursive: a callback that calls a transport method taking this lock would block its own
  // thread.
  std::mutex mutex;                       // the fields below; held while proc runs
  TClientWindowProc proc;
  TWindowHandle attached_viewer = 0;  // the viewer of the last attach notice, until its detach
  HWND window = nullptr;
  DWORD owner_thread = 0;
  const std::chrono::milliseconds budget_per_viewer;
  ViewerWaitBudget budget;              // the attached viewer's
  // Entries stay for as long as the state lives; an attach from such a viewer is ignored and
  // broadcasts pass it over.
  std::set<TWindowHandle> refused;      // the viewers that cost too much

  // Handles one notice on the window's thread. Without a callback the answer is 1; an attach from
  // a refused viewer gets 0, but the callback does not hear of it.
  LRESULT Answer(WPARAM wparam, LPARAM lparam) {
    notices.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex);
    if (!proc) return 1;
    if (wparam == WParam(TNxClientNotice::kAttach)) {
      const auto viewer = static_cast<TWindowHandle>(lparam);
      if (refused.count(viewer)) return 0;
      // A repeated attach from the viewer already attached keeps its partly used budget; otherwise
      // it could refill it at will by attaching again.
      if (viewer != attached_viewer) budget = ViewerWaitBudget(budget_per_viewer);
      attached_viewer = viewer;
    }
    // Forgotten before the callback runs, so that a send failing later does not report the same
    // detach a second time.
    if (wparam == WParam(TNxClientNotice::kDetach)) attached_viewer = 0;
    return static_cast<LRESULT>(proc(wparam, static_cast<std::uint64_t>(lparam)));
  }
};

namespace {

using ClientState = WindowDebugTransport::WindowState;

// The window holds a reference to the state for as long as it exists.
std::shared_ptr<ClientState>* StateOf(HWND window) {
  // Null until CreateClientWindow has stored the pointer, thus also for the messages sent during
  // creation; those go to the default procedure.
  return reinterpret_cast<std::shared_ptr<ClientState>*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK ClientWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<ClientState>* state = StateOf(window);
  // WM_NCDESTROY is the last message a window gets, so its reference to the state is released
  // here. The slot is cleared before the delete, and the local pointer after it, so that nothing
  // below uses the freed reference.
  if (message == WM_NCDESTROY && state) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete state;
    state = nullptr;
  }
  if (state && message == (*state)->client_message) return (*state)->Answer(wparam, lparam);
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The client window class of this module, with the client window procedure: a class of that name
// registered with another procedure is registered again.
void RegisterClientClass(HINSTANCE module) {
  WNDCLASSW existing{};
  if (::GetClassInfoW(module, kClientClass, &existing) && existing.lpfnWndProc != ClientWindowProcedure)
    ::UnregisterClassW(kClientClass, module);
  // Still found means that the class is already the right one, or that open windows kept the other
  // from being unregistered.
  if (::GetClassInfoW(module, kClientClass, &existing)) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = ClientWindowProcedure;
  window_class.hInstance = module;
  window_class.lpszClassName = kClientClass;
  ::RegisterClassW(&window_class);
}

}  // namespace

// The state is shared rather than owned because a client window made on another thread may outlive
// the transport for a while.
WindowDebugTransport::WindowDebugTransport(std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds broadcast_timeout,
                                           std::chrono::milliseconds wait_budget)
    : timeout_(timeout),
      broadcast_timeout_(broadcast_timeout),
      viewer_message_(::RegisterWindowMessageW(kViewerMessageName)),
      state_(std::make_shared<WindowState>(wait_budget)) {
  // Set before a window exists, since the window procedure reads it without the lock.
  state_->client_message = ::RegisterWindowMessageW(kClientMessageName);
}

WindowDebugTransport::~WindowDebugTransport() { DestroyClientWindow(); }

// Replaces an earlier client window and returns 0 if the system cannot create one. The calling
// thread becomes the window's thread: notices are handled only while it waits in a send or looks
// at its messages.
TWindowHandle WindowDebugTransport::CreateClientWindow(TClientWindowProc proc) {
  DestroyClientWindow();
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  RegisterClientClass(module);
  // A top-level window without the visible style: it stays hidden, yet a viewer can find it by
  // class, which a message-only window would not allow.
  HWND window = ::CreateWindowExW(0, kClientClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  if (!window) return 0;
  // Should the class still be another's (its windows kept it from going), the window gets the
  // client window procedure all the same.
  if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC)) != ClientWindowProcedure)
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClientWindowProcedure));
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new std::shared_ptr<WindowState>(state_)));
  std::lock_guard lock(state_->mutex);
  state_->proc = std::move(proc);
  state_->attached_viewer = 0;
  state_->window = window;
  state_->owner_thread = ::GetCurrentThreadId();
  return AsHandle(window);
}

// Detaches the callback under the lock, then destroys the window outside it. From another thread
// it only sends WM_CLOSE without waiting; the default procedure then destroys the window on its
// own thread.
void WindowDebugTransport::DestroyClientWindow() {
  HWND window;
  DWORD owner;
  {
    std::lock_guard lock(state_->mutex);
    // The exchange makes a second call do nothing. Taking the lock also waits for a callback
    // running on another thread, and later notices find none, even if the window lives on for a
    // moment.
    window = std::exchange(state_->window, nullptr);
    owner = state_->owner_thread;
    state_->proc = nullptr;
    state_->attached_viewer = 0;
  }
  if (!window) return;
  // Only the thread that made a window can destroy it.
  if (::GetCurrentThreadId() == owner) ::DestroyWindow(window);
  else ::SendNotifyMessageW(window, WM_CLOSE, 0, 0);
}

void WindowDebugTransport::BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) {
  HWND own;
  std::set<TWindowHandle> refused;
  {
    // Copied so that the lock is free during the sends: a viewer may answer with its attach notice
    // before its send returns, and Answer takes the same lock.
    std::lock_guard lock(state_->mutex);
    own = state_->window;
    refused = state_->refused;
  }
  const auto deadline = Clock::now() + broadcast_timeout_;
  for (HWND window : TopLevelWindows()) {
    if (window == own || refused.count(AsHandle(window))) continue;  // no viewer, or one not asked again
    // All windows share one deadline: with 100 ms in all, a first window that takes 70 leaves at
    // most 30 for the next. A rest below 1 ms is cut to 0, and the remaining windows get the
    // message without a wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() > 0) {
      DWORD_PTR result = 0;
      ::SendMessageTimeoutW(window, viewer_message_, WParam(request), static_cast<LPARAM>(client_window), kSendFlags,
                            Milliseconds(left), &result);
    } else {
      ::SendNotifyMessageW(window, viewer_message_, WParam(request), static_cast<LPARAM>(client_window));
    }
  }
}

// Sends one message within the smaller of the timeout and the viewer's remaining budget, then
// charges the time used. With nothing left the message is not sent at all.
void WindowDebugTransport::SendToViewer(TWindowHandle viewer, std::uint32_t message, std::uintptr_t wparam,
                                        std::intptr_t lparam) {
  const auto start = Clock::now();
  std::chrono::milliseconds allowed;
  {
    std::lock_guard lock(state_->mutex);
    // Rounded up so that a rest of 0.3 ms still allows 1 ms instead of counting as spent.
    allowed = std::min(timeout_, std::chrono::ceil<std::chrono::milliseconds>(state_->budget.Left(start)));
  }
  // Notices that the viewer sends meanwhile are handled in this wait: the lock is not held.
  const bool spent = allowed.count() <= 0;
  ::SetLastError(ERROR_SUCCESS);
  const bool taken = !spent && SendAndWait(AsWindow(viewer), message, wparam, lparam, allowed);
  // A failed send returns 0 for a timeout and for a vanished window alike; only the error code
  // tells them apart. It is reset before the send so that an old timeout is not mistaken for this
  // one.
  const bool timed_out = spent || (!taken && ::GetLastError() == ERROR_TIMEOUT);
  const auto end = Clock::now();
  bool within_budget;
  {
    std::lock_guard lock(state_->mutex);
    within_budget = state_->budget.Charge(start, end);
    // Too slow, not merely gone: it is not asked again.
    if (!within_budget || timed_out) state_->refused.insert(viewer);
  }
  // A message that was taken but used up the budget also ends the connection. The lock is released
  // by now because ViewerGone takes it itself.
  if (!taken || !within_budget) ViewerGone(viewer);
}

void WindowDebugTransport::SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request,
                                             TWindowHandle client_window) {
  if (!viewer) return;
  SendToViewer(viewer, viewer_message_, WParam(request), static_cast<std::intptr_t>(client_window));
}

// A block above the size limit is dropped without a notice. The viewer's return value does not
// matter, only that it handled the message in time.
void WindowDebugTransport::SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) {
  if (!viewer || block.size() > kNxMaxBlockSize) return;
  HWND own;
  {
    std::lock_guard lock(state_->mutex);
    own = state_->window;
  }
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(block.size());
  // The structure has no const pointer; the receiver of WM_COPYDATA may only read the data.
  data.lpData = const_cast<std::uint8_t*>(block.data());
  SendToViewer(viewer, WM_COPYDATA, reinterpret_cast<std::uintptr_t>(own), reinterpret_cast<std::intptr_t>(&data));
}

void WindowDebugTransport::ViewerGone(TWindowHandle viewer) {
  std::lock_guard lock(state_->mutex);
  // Another viewer may have attached during the wait, or a detach may have come in already; then
  // the failure of this one must not disconnect the current one.
  if (!state_->proc || state_->attached_viewer != viewer) return;
  state_->attached_viewer = 0;
  state_->proc(WParam(TNxClientNotice::kDetach), 0);
}

// Must run on the client window's thread, as sent messages are handled only by the thread that
// owns the window.
void WindowDebugTransport::ProcessNotices(std::chrono::milliseconds wait) {
  const std::uint64_t before = state_->notices.load(std::memory_order_relaxed);
  HandleSentMessages();
  // Waits only if the first pass handled no notice, so that a caller with a long wait gets its
  // result at once.
  if (wait.count() <= 0 || state_->notices.load(std::memory_order_relaxed) != before) return;
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, Milliseconds(wait), QS_SENDMESSAGE);
  // The wait only reports that a sent message is there; this second pass runs it. Any sent message
  // ends the wait, not just a notice.
  HandleSentMessages();
}

bool WindowDebugTransport::ViewerWindowExists() { return ::FindWindowW(kViewerClass, nullptr) != nullptr; }

std::shared_ptr<DebugTransport> MakePlatformDebugTransport() { return std::make_shared<WindowDebugTransport>(); }

// ---- the viewer end

struct WindowDebugViewer::WindowState {
  UINT viewer_message = 0;
  UINT client_message = 0;
  Handler handler;
};

namespace {

using ViewerState = WindowDebugViewer::WindowState;

// The state pointer is borrowed from the WindowDebugViewer; before it is stored and after the
// destructor clears it, messages take the default path.
LRESULT CALLBACK ViewerWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<ViewerState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!state || !state->handler) return ::DefWindowProcW(window, message, wparam, lparam);
  using Event = WindowDebugViewer::Event;
  if (message == state->viewer_message) {
    state->handler(Event{Event::Type::kViewerMessage, static_cast<TWindowHandle>(lparam), wparam, 0, {}});
    return 0;
  }
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (!data) return FALSE;
    // The bytes are valid only until this message returns, so a handler that needs them longer
    // must copy them. A null pointer gives an empty span whatever the stated size.
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data->lpData),
                                              data->lpData ? data->cbData : 0);
    state->handler(Event{Event::Type::kCopyData, AsHandle(reinterpret_cast<HWND>(wparam)), 0,
                         static_cast<std::uint64_t>(data->dwData), bytes});
    return TRUE;
  }
  // Not passed on, since the default procedure would destroy the window; the handler's side
  // decides when it ends.
  if (message == WM_CLOSE) {
    state->handler(Event{Event::Type::kClose, 0, 0, 0, {}});
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

WindowDebugViewer::WindowDebugViewer(Handler handler) : state_(std::make_unique<WindowState>()) {
  state_->viewer_message = ::RegisterWindowMessageW(kViewerMessageName);
  state_->client_message = ::RegisterWindowMessageW(kClientMessageName);
  state_->handler = std::move(handler);
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSW existing{};
  if (!::GetClassInfoW(module, kViewerClass, &existing)) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ViewerWindowProcedure;
    window_class.hInstance = module;
    window_class.lpszClassName = kViewerClass;
    ::RegisterClassW(&window_class);
  }
  HWND window = ::CreateWindowExW(0, kViewerClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  if (!window) return;
  // A class found under this name may have another procedure; this window gets the viewer's all
  // the same.
  if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC)) != ViewerWindowProcedure)
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ViewerWindowProcedure));
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
  window_ = AsHandle(window);
}

// Must run on the thread that made the window. The state pointer is cleared first so that the
// messages sent during destruction do not reach the handler.
WindowDebugViewer::~WindowDebugViewer() {
  if (!window_) return;
  ::SetWindowLongPtrW(AsWindow(window_), GWLP_USERDATA, 0);
  ::DestroyWindow(AsWindow(window_));
}

// False if the client is gone, hung or too slow. Messages sent to the viewer's thread can be
// handled during the wait, so the handler may run before this returns.
bool WindowDebugViewer::Notify(TWindowHandle client, TNxClientNotice notice, std::uint64_t lparam) const {
  return SendAndWait(AsWindow(client), state_->client_message, WParam(notice), static_cast<LPARAM>(lparam), kNoticeTimeout);
}

std::vector<TWindowHandle> WindowDebugViewer::ClientWindows() {
  std::vector<TWindowHandle> clients;
  // Each search starts after the window found last, and a null parent means the desktop's
  // top-level windows.
  for (HWND window = nullptr; (window = ::FindWindowExW(nullptr, window, kClientClass, nullptr));)
    clients.push_back(AsHandle(window));
  return clients;
}

bool WindowDebugViewer::WindowExists(TWindowHandle window) { return window && ::IsWindow(AsWindow(window)); }

// Empty for handle 0 and for a window that no longer exists.
std::optional<unsigned long> WindowDebugViewer::WindowProcess(TWindowHandle window) {
  DWORD process = 0;
  if (!window || !::GetWindowThreadProcessId(AsWindow(window), &process) || !process) return std::nullopt;
  return process;
}

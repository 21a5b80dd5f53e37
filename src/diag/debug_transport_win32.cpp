// The debug log's window-message layer on Windows: the registered messages "NxDbgViewer" and
// "NxDbgClient", a hidden client window of the class "TDebuggerClientWindow", the broadcast to
// every top-level window and one WM_COPYDATA per message. A viewer that does not answer costs the
// client a bounded wait: every message goes out with SendMessageTimeout.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "diag/debug_transport.h"

namespace {

constexpr wchar_t kClientClass[] = L"TDebuggerClientWindow";
constexpr wchar_t kViewerClass[] = L"TfrmDebugger";
// How long one window may take for a message before it counts as not answering.
constexpr UINT kBroadcastTimeoutMs = 250;
constexpr UINT kMessageTimeoutMs = 2000;

HWND Window(TWindowHandle handle) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)); }
TWindowHandle Handle(HWND window) { return static_cast<TWindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

class Win32DebugTransport;

LRESULT CALLBACK ClientWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

class Win32DebugTransport final : public DebugTransport {
 public:
  Win32DebugTransport()
      : viewer_message_(::RegisterWindowMessageW(L"NxDbgViewer")),
        client_message_(::RegisterWindowMessageW(L"NxDbgClient")) {}

  ~Win32DebugTransport() override { DestroyClientWindow(); }

  TWindowHandle CreateClientWindow(TClientWindowProc proc) override {
    DestroyClientWindow();
    {
      std::lock_guard lock(proc_mutex_);
      proc_ = std::move(proc);
    }
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    // A class of that name left by another window procedure is replaced by ours.
    WNDCLASSW existing{};
    if (::GetClassInfoW(module, kClientClass, &existing) && existing.lpfnWndProc != ClientWindowProc)
      ::UnregisterClassW(kClientClass, module);
    if (!::GetClassInfoW(module, kClientClass, &existing)) {
      WNDCLASSW window_class{};
      window_class.lpfnWndProc = ClientWindowProc;
      window_class.hInstance = module;
      window_class.lpszClassName = kClientClass;
      ::RegisterClassW(&window_class);
    }
    HWND window = ::CreateWindowExW(0, kClientClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
    if (!window) return 0;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    owner_thread_ = ::GetCurrentThreadId();
    return Handle(window);
  }

  void DestroyClientWindow() override {
    HWND window = window_.exchange(nullptr);
    if (!window) return;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // A window is destroyed by the thread that made it; from any other thread it is asked to go.
    if (::GetCurrentThreadId() == owner_thread_) ::DestroyWindow(window);
    else ::PostMessageW(window, WM_CLOSE, 0, 0);
    std::lock_guard lock(proc_mutex_);
    proc_ = nullptr;
  }

  void BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) override {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, viewer_message_, WParam(request), static_cast<LPARAM>(client_window),
                          SMTO_ABORTIFHUNG | SMTO_NORMAL, kBroadcastTimeoutMs, &result);
  }

  void SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request, TWindowHandle client_window) override {
    if (!viewer || !::IsWindow(Window(viewer))) return;
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(Window(viewer), viewer_message_, WParam(request), static_cast<LPARAM>(client_window),
                          SMTO_ABORTIFHUNG | SMTO_NORMAL, kMessageTimeoutMs, &result);
  }

  void SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) override {
    if (!viewer || !::IsWindow(Window(viewer))) return;
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(block.size());
    data.lpData = const_cast<std::uint8_t*>(block.data());
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(Window(viewer), WM_COPYDATA, reinterpret_cast<WPARAM>(window_.load()),
                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_NORMAL, kMessageTimeoutMs, &result);
  }

  // The notices are sent messages: they are handled whenever the client window's thread waits
  // in a message call or runs its message loop. A program without a loop handles them here.
  void ProcessNotices(std::chrono::milliseconds wait) override {
    if (wait.count() > 0) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_SENDMESSAGE);
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }

  bool ViewerWindowExists() override { return ::FindWindowW(kViewerClass, nullptr) != nullptr; }

  LRESULT Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != client_message_) return ::DefWindowProcW(window, message, wparam, lparam);
    TClientWindowProc proc;
    {
      std::lock_guard lock(proc_mutex_);
      proc = proc_;
    }
    return proc ? static_cast<LRESULT>(proc(wparam, static_cast<std::uint64_t>(lparam))) : 1;
  }

 private:
  const UINT viewer_message_;
  const UINT client_message_;
  std::atomic<HWND> window_{nullptr};
  DWORD owner_thread_ = 0;
  std::mutex proc_mutex_;
  TClientWindowProc proc_;
};

LRESULT CALLBACK ClientWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* transport = reinterpret_cast<Win32DebugTransport*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_CLOSE) {
    ::DestroyWindow(window);
    return 0;
  }
  if (!transport) return ::DefWindowProcW(window, message, wparam, lparam);
  return transport->Dispatch(window, message, wparam, lparam);
}

}  // namespace

std::shared_ptr<DebugTransport> MakePlatformDebugTransport() { return std::make_shared<Win32DebugTransport>(); }

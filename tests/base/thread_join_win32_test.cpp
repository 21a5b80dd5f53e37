// The wait for a thread that keeps handling the messages sent to the waiting thread's windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "base/thread_join.h"

namespace {

// A window of this thread that counts the messages sent to it and the thread they ran on.
class CountingWindow {
 public:
  static constexpr UINT kMessage = WM_APP + 7;

  CountingWindow() {
    // Both tests register the same class name. A repeat in one process fails because the name is
    // taken, and CreateWindowExW then finds the class registered first.
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"VerbaluceTestCounting";
    ::RegisterClassW(&window_class);
    window_ = ::CreateWindowExW(0, L"VerbaluceTestCounting", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CountingWindow() { ::DestroyWindow(window_); }

  HWND window() const { return window_; }
  int handled() const { return handled_; }
  DWORD thread() const { return thread_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for the messages that CreateWindowExW sends before the constructor has stored the
    // pointer; those go on to DefWindowProcW.
    auto* self = reinterpret_cast<CountingWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kMessage) {
      ++self->handled_;
      self->thread_ = ::GetCurrentThreadId();
      return 42;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = nullptr;
  int handled_ = 0;
  DWORD thread_ = 0;
};

TEST(JoinHandlingSentMessages, EndsAThreadThatWaitsInAMessageToTheCallersWindow) {
  CountingWindow window;
  std::atomic<LRESULT> answer{0};
  // Without a bound: a plain join would wait forever.
  std::thread worker([&] {
    ::Sleep(50);
    // SendMessageW to another thread's window returns only after that thread has run Procedure, so
    // the worker cannot end while the joining thread leaves sent messages unhandled.
    answer = ::SendMessageW(window.window(), CountingWindow::kMessage, 0, 0);
    answer = answer + ::SendMessageW(window.window(), CountingWindow::kMessage, 0, 0);
  });
  JoinHandlingSentMessages(worker);
  EXPECT_FALSE(worker.joinable());
  // Two sent messages at 42 each give 84; a message that was dropped or answered by DefWindowProcW
  // would lower the sum.
  EXPECT_EQ(answer, 84);
  EXPECT_EQ(window.handled(), 2);
  EXPECT_EQ(window.thread(), ::GetCurrentThreadId());
}

TEST(JoinHandlingSentMessages, LeavesPostedMessagesInTheQueue) {
  CountingWindow window;
  // Posted before the join, so the message is already queued while the join handles sent ones.
  ASSERT_TRUE(::PostMessageW(window.window(), CountingWindow::kMessage, 0, 0));
  std::thread worker([] { ::Sleep(20); });
  JoinHandlingSentMessages(worker);
  EXPECT_EQ(window.handled(), 0);
  MSG message;
  // Takes out the message the join had to leave; dispatching it then runs Procedure for the first
  // time, which moves the count from 0 to 1.
  ASSERT_TRUE(::PeekMessageW(&message, window.window(), CountingWindow::kMessage, CountingWindow::kMessage, PM_REMOVE));
  ::DispatchMessageW(&message);
  EXPECT_EQ(window.handled(), 1);
}

}  // namespace

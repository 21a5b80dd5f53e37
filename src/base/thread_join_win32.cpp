// The wait for a thread that keeps handling the messages sent to the caller's windows.
#include <windows.h>
#include <pthread.h>

#include "base/thread_join.h"

namespace {

// Runs the window procedures of every message sent to this thread's windows; posted messages
// stay in the queue.
void HandleSentMessages() {
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

void JoinHandlingSentMessages(std::thread& thread) {
  if (!thread.joinable()) return;
  // The thread's own handle: std::thread runs on the POSIX thread layer of the toolchain.
  const HANDLE handle = static_cast<HANDLE>(pthread_gethandle(thread.native_handle()));
  if (handle) {
    HandleSentMessages();
    for (;;) {
      const DWORD woken = ::MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
      if (woken != WAIT_OBJECT_0 + 1) break;  // the thread ended, or the wait failed
      HandleSentMessages();
    }
  }
  thread.join();
}

// Waiting for a thread at process end without blocking the window messages the waiting thread
// owes others.
#pragma once

#include <thread>

// Waits until the thread has ended and joins it. On Windows the calling thread meanwhile handles
// the messages that other threads and processes send to its windows: a thread that waits in a
// SendMessage to one of them (a log viewer's notice to the debug log's client window, which
// belongs to the main thread, while the verification thread waits for that viewer) then ends
// instead of waiting on the caller. Posted messages stay queued. Elsewhere a plain join.
void JoinHandlingSentMessages(std::thread& thread);

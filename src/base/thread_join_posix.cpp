// No window messages to handle: a plain join.
#include "base/thread_join.h"

void JoinHandlingSentMessages(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

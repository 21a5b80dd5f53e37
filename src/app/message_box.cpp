/*
 * Passes an error to the one installed handler, or prints it as UTF-8 without one.
 */
#include "app/message_box.h"

#include <cstdio>
#include <mutex>

#include "app/codepage.h"

namespace {
std::mutex handler_mutex;
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

void ShowErrorMessageBox(std::u16string_view caption, std::u16string_view text) {
  MessageBoxHandler handler;
  {
    // Only the copy is made under the lock, so a handler that calls these functions again cannot
    // deadlock.
    std::lock_guard lock(handler_mutex);
    handler = Handler();
  }
  if (handler) {
    handler(caption, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(handler_mutex);
  Handler() = std::move(handler);
}

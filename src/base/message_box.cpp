/*
 * Passes each message to the installed handler, or writes it to standard error when there is none.
 * The two handlers are shared by all threads under one mutex, and callers work on a copy taken by
 * Installed.
 */
#include "base/message_box.h"

#include <cstdio>
#include <mutex>

#include "base/codepage.h"

namespace {

std::mutex handler_mutex;
MessageBoxHandler message_box_handler;
NoticeHandler notice_handler;

template <typename Handler>
Handler Installed(const Handler& handler) {
  // The lock covers the copy alone. The handler runs after it is released, so a modal dialog
  // blocks no other thread and may itself show a message or set a handler.
  std::lock_guard lock(handler_mutex);
  return handler;
}

void WriteToStandardError(std::u16string_view caption, std::u16string_view text) {
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

}  // namespace

void ShowErrorMessageBox(std::u16string_view caption, std::u16string_view text) {
  if (const MessageBoxHandler handler = Installed(message_box_handler)) return handler(caption, text);
  WriteToStandardError(caption, text);
}

// An empty handler brings back the output to standard error.
void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(handler_mutex);
  message_box_handler = std::move(handler);
}

void ShowNotice(std::u16string_view text, std::u16string_view caption, std::u16string_view button) {
  if (const NoticeHandler handler = Installed(notice_handler)) return handler(text, caption, button);
  WriteToStandardError(caption, text);
}

void SetNoticeHandler(NoticeHandler handler) {
  std::lock_guard lock(handler_mutex);
  notice_handler = std::move(handler);
}

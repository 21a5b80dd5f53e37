// Leak checks off for one delivery that is meant to throw through the toolkit's event loop.
#pragma once

// GCC says so by a macro; clang by __has_feature, which the toolkit's headers define as 0 where the
// compiler lacks it, so the macro is asked first.
#if defined(__SANITIZE_ADDRESS__)
#define VERBALUCE_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERBALUCE_LEAK_CHECKS 1
#endif
#endif
#ifdef VERBALUCE_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

// While it lives, the leak checker ignores what is allocated. An error that escapes a mouse
// handler unwinds through QApplication::notify, which is compiled without exception clean-ups,
// and leaves the copy of the mouse event it made for the receiver undestroyed (its point list
// and the point's private data, 258 bytes). That copy is the toolkit's own; the leak checker's
// stack of it ends inside the toolkit, so no suppression entry could name it without hiding
// every leaked toolkit string. Only the one delivery that throws is exempt.
class [[maybe_unused]] ToolkitLeakExemption {
 public:
#ifdef VERBALUCE_LEAK_CHECKS
  ToolkitLeakExemption() { __lsan_disable(); }
  ~ToolkitLeakExemption() { __lsan_enable(); }
#else
  ToolkitLeakExemption() = default;
#endif
  ToolkitLeakExemption(const ToolkitLeakExemption&) = delete;
  ToolkitLeakExemption& operator=(const ToolkitLeakExemption&) = delete;
};

// The failure flag of the disc verification: false at start, set to true (never back) by the
// verification thread, its checks and the checks before use (base/use_check.h), read by the start
// window, OpenDocument and the booklet menu.
#pragma once

#include <atomic>

extern std::atomic<bool> CheckFailed;

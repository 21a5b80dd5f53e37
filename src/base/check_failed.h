// The failure flag of the disc verification: false at start, set to true (never back) by the
// verification thread and its checks, read by the start window, OpenDocument and the booklet menu.
#pragma once

#include <atomic>

extern std::atomic<bool> CheckFailed;

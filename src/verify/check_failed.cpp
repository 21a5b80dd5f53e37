/*
 * Defines one atomic flag, false at start, for lock-free sharing between threads.
 */
#include "verify/check_failed.h"

std::atomic<bool> CheckFailed{false};

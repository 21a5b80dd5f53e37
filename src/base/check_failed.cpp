/*
 * Defines the process-wide flag, constant-initialised so it reads false before any dynamic
 * initialisation.
 */
#include "base/check_failed.h"

std::atomic<bool> CheckFailed{false};

/*
 * Derives the offset by reading local time back as if it were UTC: 12:00 UTC shown as 13:00 gives
 * 3600. A failed conversion gives 0.
 */
#include <time.h>

#include "base/local_time.h"

std::int64_t UtcOffsetSeconds(std::time_t moment) {
  std::tm local{};
  if (localtime_s(&local, &moment) != 0) return 0;
  return static_cast<std::int64_t>(_mkgmtime(&local) - moment);
}

/*
 * Takes the offset that localtime_r reports for the moment, or 0 when it fails.
 */
#include "base/local_time.h"

std::int64_t UtcOffsetSeconds(std::time_t moment) {
  std::tm local{};
  return localtime_r(&moment, &local) ? local.tm_gmtoff : 0;
}

// The local time zone.
#pragma once

#include <cstdint>
#include <ctime>

// How far local time is ahead of UTC at the moment, in seconds (with daylight saving time).
std::int64_t UtcOffsetSeconds(std::time_t moment);

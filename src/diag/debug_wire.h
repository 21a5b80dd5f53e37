// The copy-data block that carries one debug message to a viewer (all numbers little-endian):
//
//   offset  size  content
//        0     4  reserved, 0
//        4     4  index of the sending debugger (signed), -1 for the channel's own messages
//        8     4  kind
//       12     4  n, text length in bytes
//       16     8  time of sending: IEEE 754 double, local time, days since 30 December 1899
//       24    16  data type GUID (in-memory layout)
//       40     4  m, data length in bytes
//       44     n  text (Windows-1252, no terminator)
//     44+n     m  data
//   44+n+m     5  zero
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diag/DebugLogIntf.h"

inline constexpr std::size_t kNxBlockOverhead = 49;
// The longest block a client sends. Log messages are lines of text; a viewer need not hold more
// for one of them, and a transport need not carry more.
inline constexpr std::size_t kNxMaxBlockSize = 256 * 1024;

// The block of one message, at most kNxMaxBlockSize bytes. A message too long for that is cut,
// and each part that was cut ends with the marker " [cut: N bytes in all]" (N its length before):
// the text keeps what the data leave free but at least half of the room, the data the rest; data
// of the text-data type keep their terminating zero byte after the marker.
std::vector<std::uint8_t> BuildMessageBlock(std::int32_t debugger_index, const TNxDebugMessageDesc& desc,
                                            double time);

struct TNxMessageBlock {
  std::int32_t debugger_index = 0;
  std::uint32_t kind = 0;
  double time = 0;
  TNxGuid data_type{};
  std::string text;
  std::string data;  // all m data bytes
};

// Reads a block; nullopt when its lengths do not add up to its size.
std::optional<TNxMessageBlock> ParseMessageBlock(std::span<const std::uint8_t> block);

// Days since 30 December 1899 00:00 for a count of microseconds since 1 January 1970 00:00 of the
// same clock (the time of day is the fraction).
double DaysSince1899(std::int64_t microseconds_since_1970);

// The moment as local time in days since 30 December 1899.
double LocalDays(std::chrono::system_clock::time_point moment);

// Microseconds since 1 January 1970 for days since 30 December 1899 (rounded to the microsecond).
std::int64_t MicrosecondsSince1970(double days_since_1899);

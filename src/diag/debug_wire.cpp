#include "diag/debug_wire.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "base/byte_order.h"
#include "base/local_time.h"

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr double kEpochDays = 25569.0;
constexpr double kMicrosecondsPerDay = 86400.0 * 1e6;

using byte_order::GetU32;
using byte_order::GetU64;
using byte_order::PutU32;
using byte_order::PutU64;

}  // namespace

std::optional<std::vector<std::uint8_t>> BuildMessageBlock(std::int32_t debugger_index,
                                                           const TNxDebugMessageDesc& desc,
                                                           double time) {
  constexpr std::size_t kLimit = std::numeric_limits<std::int32_t>::max() - kNxBlockOverhead;
  const std::size_t n = desc.text.size();
  const std::size_t m = desc.data_length > 0 && desc.data ? std::size_t(desc.data_length) : 0;
  if (n > kLimit || m > kLimit - n) return std::nullopt;

  std::vector<std::uint8_t> block(kNxBlockOverhead + n + m, 0);
  std::uint8_t* p = block.data();
  PutU32(p + 4, static_cast<std::uint32_t>(debugger_index));
  PutU32(p + 8, desc.kind);
  PutU32(p + 12, static_cast<std::uint32_t>(n));
  PutU64(p + 16, std::bit_cast<std::uint64_t>(time));
  std::memcpy(p + 24, desc.data_type.data(), desc.data_type.size());
  PutU32(p + 40, static_cast<std::uint32_t>(m));
  if (n) std::memcpy(p + 44, desc.text.data(), n);
  if (m) std::memcpy(p + 44 + n, desc.data, m);
  return block;
}

std::optional<TNxMessageBlock> ParseMessageBlock(std::span<const std::uint8_t> block) {
  if (block.size() < kNxBlockOverhead) return std::nullopt;
  const std::uint8_t* p = block.data();
  const std::uint64_t n = GetU32(p + 12);
  const std::uint64_t m = GetU32(p + 40);
  if (kNxBlockOverhead + n + m != block.size()) return std::nullopt;
  TNxMessageBlock result;
  result.debugger_index = static_cast<std::int32_t>(GetU32(p + 4));
  result.kind = GetU32(p + 8);
  result.time = std::bit_cast<double>(GetU64(p + 16));
  std::memcpy(result.data_type.data(), p + 24, result.data_type.size());
  result.text.assign(reinterpret_cast<const char*>(p + 44), n);
  result.data.assign(reinterpret_cast<const char*>(p + 44 + n), m);
  return result;
}

double DaysSince1899(std::int64_t microseconds_since_1970) {
  return kEpochDays + static_cast<double>(microseconds_since_1970) / kMicrosecondsPerDay;
}

double LocalDays(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const std::int64_t us = duration_cast<microseconds>(moment.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(moment).time_since_epoch().count());
  return DaysSince1899(us + UtcOffsetSeconds(seconds) * 1000000);
}

std::int64_t MicrosecondsSince1970(double days_since_1899) {
  return static_cast<std::int64_t>(std::llround((days_since_1899 - kEpochDays) * kMicrosecondsPerDay));
}

/*
 * Turns one debug message into a flat byte block and back, and converts between clock time and
 * days held as a double. Building first shortens text and data until both fit the block, then
 * writes fixed fields, text and data into a zeroed buffer. Parsing checks the two stored lengths
 * against the block's size before it copies anything. No state is kept between calls.
 */
#include "diag/debug_wire.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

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

namespace {

std::string CutMarker(std::size_t length) { return " [cut: " + std::to_string(length) + " bytes in all]"; }

// The part shortened to `room` bytes, ending with the marker (and the zero byte it kept).
std::string CutPart(std::string_view part, std::size_t room, bool keeps_zero) {
  const std::string marker = CutMarker(part.size());
  const std::size_t zero = keeps_zero ? 1 : 0;
  // The unsigned subtraction would wrap if room were shorter than the marker; BuildMessageBlock
  // passes at least half of kRoom, so it cannot.
  std::string cut(part.substr(0, room - marker.size() - zero));
  cut += marker;
  if (keeps_zero) cut += '\0';
  return cut;
}

}  // namespace

std::vector<std::uint8_t> BuildMessageBlock(std::int32_t debugger_index, const TNxDebugMessageDesc& desc,
                                            double time) {
  std::string_view text = desc.text;
  std::string_view data;
  if (desc.data_length > 0 && desc.data)
    data = std::string_view(reinterpret_cast<const char*>(desc.data), std::size_t(desc.data_length));

  constexpr std::size_t kRoom = kNxMaxBlockSize - kNxBlockOverhead;
  std::string cut_text, cut_data;
  if (text.size() + data.size() > kRoom) {
    // kRoom is 262095. Text of 200000 with data of 100000 gets 162095 bytes and the data stay
    // whole; with 200000 each, the text gets 131047 and the data 131048. The inner min keeps the
    // subtraction from wrapping.
    const std::size_t text_room = std::min(text.size(), std::max(kRoom / 2, kRoom - std::min(data.size(), kRoom)));
    if (text.size() > text_room) text = cut_text = CutPart(text, text_room, false);
    if (data.size() > kRoom - text.size()) {
      const bool keeps_zero = desc.data_type == kNxTextDataType && data.back() == '\0';
      data = cut_data = CutPart(data, kRoom - text.size(), keeps_zero);
    }
  }

  const std::size_t n = text.size();
  const std::size_t m = data.size();
  // The zero fill supplies the reserved first four bytes and the five closing ones, which no line
  // below writes.
  std::vector<std::uint8_t> block(kNxBlockOverhead + n + m, 0);
  std::uint8_t* p = block.data();
  PutU32(p + 4, static_cast<std::uint32_t>(debugger_index));
  PutU32(p + 8, desc.kind);
  PutU32(p + 12, static_cast<std::uint32_t>(n));
  PutU64(p + 16, std::bit_cast<std::uint64_t>(time));
  std::memcpy(p + 24, desc.data_type.data(), desc.data_type.size());
  PutU32(p + 40, static_cast<std::uint32_t>(m));
  if (n) std::memcpy(p + 44, text.data(), n);
  if (m) std::memcpy(p + 44 + n, data.data(), m);
  return block;
}

std::optional<TNxMessageBlock> ParseMessageBlock(std::span<const std::uint8_t> block) {
  if (block.size() < kNxBlockOverhead) return std::nullopt;
  const std::uint8_t* p = block.data();
  const std::uint64_t n = GetU32(p + 12);
  const std::uint64_t m = GetU32(p + 40);
  // The lengths are held in 64 bits, so two huge values cannot wrap to a matching sum; both
  // assigns below rely on this check.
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
  // Near 45000 days a double steps by about 0.6 microseconds, so truncating could land one
  // microsecond low.
  return static_cast<std::int64_t>(std::llround((days_since_1899 - kEpochDays) * kMicrosecondsPerDay));
}

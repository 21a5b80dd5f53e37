/*
 * Turns UTF-8 bytes into lines of UTF-16 code units, either from a whole buffer or from a file
 * read in chunks. Feed appends bytes to pending_, Decode takes complete sequences off its front,
 * and Put adds each unit to line_ or ends the line into the caller's queue. Finish comes after the
 * last Feed and delivers a last line that has no line end. Malformed input becomes U+FFFD instead
 * of an error, while an overlong line stops the decoder for good.
 */
#include "search/utf8_line_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/errors.h"

namespace {

constexpr int kIncomplete = -1;
constexpr int kInvalid = 0;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at the start of bytes. Returns its length and stores its code unit, or
// kInvalid when the first byte does not begin a valid sequence, or kIncomplete when bytes end
// inside a sequence whose bytes so far are well-formed.
int DecodeOne(std::string_view bytes, char16_t& unit) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    unit = lead;
    return 1;
  }
  int length;
  uint32_t value;
  if (lead < 0xC0) return kInvalid;
  if (lead < 0xE0) {
    length = 2, value = lead & 0x1F;
  } else if (lead < 0xF0) {
    length = 3, value = lead & 0x0F;
  } else if (lead < 0xF8) {
    length = 4, value = lead & 0x07;
  } else if (lead < 0xFC) {
    length = 5, value = lead & 0x03;
  } else if (lead < 0xFE) {
    length = 6, value = lead & 0x01;
  } else {
    return kInvalid;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= bytes.size()) return kIncomplete;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(b)) return kInvalid;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  // The smallest value that needs a sequence of this length; anything below is overlong.
  static constexpr uint32_t kMinimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  if (value < kMinimum[length]) return kInvalid;
  // Up to three bytes the value fits one code unit; a longer sequence becomes a single U+FFFD, not
  // a surrogate pair.
  unit = length <= 3 ? static_cast<char16_t>(value) : char16_t{0xFFFD};
  return length;
}

}  // namespace

void Utf8LineDecoder::Put(char16_t unit, std::size_t bytes, std::deque<std::u16string>& lines) {
  // CR has already ended the line, so the LF of a CR LF pair is swallowed. The flag is a member,
  // so this holds when the pair is split between two Feed calls.
  if (unit == u'\n' && after_cr_) {
    after_cr_ = false;
    return;
  }
  after_cr_ = unit == u'\r';
  if (unit == u'\r' || unit == u'\n') {
    lines.push_back(std::move(line_));
    line_.clear();
    line_bytes_ = 0;
    ++lines_ended_;
    line_open_ = false;
    return;
  }
  // line_bytes_ counts input bytes, not units, and never exceeds the maximum, so the subtraction
  // cannot wrap.
  if (bytes > max_line_bytes_ - line_bytes_) {
    overlong_line_ = lines_ended_ + 1;
    line_.clear();
    line_.shrink_to_fit();
    line_open_ = false;
    return;
  }
  line_bytes_ += bytes;
  line_ += unit;
  line_open_ = true;
}

void Utf8LineDecoder::Decode(bool at_end, std::deque<std::u16string>& lines) {
  std::string_view rest = pending_;
  while (!rest.empty() && overlong_line_ == 0) {
    char16_t unit = 0;
    const int length = DecodeOne(rest, unit);
    if (length == kIncomplete) {
      if (at_end) rest = {};  // an unfinished sequence at the end of the input is dropped
      break;
    }
    if (length == kInvalid) {
      // Only one byte is skipped, so C0 80 gives two U+FFFD: one for the overlong pair's lead, one
      // for the stray 80.
      Put(0xFFFD, 1, lines);
      rest.remove_prefix(1);
      continue;
    }
    Put(unit, static_cast<std::size_t>(length), lines);
    rest.remove_prefix(static_cast<size_t>(length));
  }
  if (overlong_line_ != 0) rest = {};
  // rest is a suffix of pending_, so this drops what was decoded and keeps a split sequence for
  // the next Feed.
  pending_.erase(0, pending_.size() - rest.size());
}

void Utf8LineDecoder::Feed(std::string_view bytes, std::deque<std::u16string>& lines) {
  if (overlong_line_ != 0) return;
  pending_.append(bytes);
  Decode(false, lines);
}

void Utf8LineDecoder::Finish(std::deque<std::u16string>& lines) {
  if (overlong_line_ != 0) return;
  Decode(true, lines);
  // Without an open line nothing is added: "a\n" gives one line, not a second empty one.
  if (line_open_) {
    lines.push_back(std::move(line_));
    line_.clear();
    line_open_ = false;
  }
}

std::vector<std::u16string> DecodeUtf8Lines(std::string_view bytes) {
  Utf8LineDecoder decoder;
  std::deque<std::u16string> lines;
  decoder.Feed(bytes, lines);
  decoder.Finish(lines);
  return {std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end())};
}

void Utf8LineReader::Open(const std::filesystem::path& native_path, std::error_code& error) {
  file_ = NativeFile::Open(native_path, NativeFile::Mode::ReadRegular, error);
  path_ = native_path;
  if (error) return;
  std::error_code size_error;
  // An oversized length put into counted_ makes the first ReadLine throw without reading. If the
  // size query fails, the count kept there still enforces the limit.
  if (const std::uint64_t length = file_.Size(size_error); !size_error && length > kMaxFileBytes) counted_ = length;
}

bool Utf8LineReader::ReadLine(std::u16string& line) {
  std::uint8_t buffer[4096];
  while (ready_.empty() && file_.IsOpen() && !finished_ && decoder_.OverlongLine() == 0 && counted_ <= kMaxFileBytes) {
    std::error_code error;
    const size_t n = file_.Read(buffer, error);
    if (error) throw Error("Cannot read file " + PathToUtf8(path_) + ". " + ReasonText(error));
    if ((counted_ += n) > kMaxFileBytes) break;
    if (n > 0) decoder_.Feed(std::string_view(reinterpret_cast<const char*>(buffer), n), ready_);
    // A short read counts as the end of the file; a file of exactly 4096 bytes needs a second
    // read, of 0 bytes, to finish.
    if (n < sizeof buffer) {
      decoder_.Finish(ready_);
      finished_ = true;
    }
  }
  if (ready_.empty() && counted_ > kMaxFileBytes)
    throw Error("Cannot read file " + PathToUtf8(path_) + ". The file is larger than " +
                std::to_string(kMaxFileBytes) + " bytes");
  // Lines completed before the overlong one are handed out first; the error comes once the queue
  // is empty.
  if (ready_.empty() && decoder_.OverlongLine() != 0)
    throw Error("Cannot read file " + PathToUtf8(path_) + ". Line " + std::to_string(decoder_.OverlongLine()) +
                " is longer than " + std::to_string(kMaxLineBytes) + " bytes");
  if (ready_.empty()) return false;
  line = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

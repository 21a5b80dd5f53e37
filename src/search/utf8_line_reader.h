// Reads a UTF-8 text file line by line into wide strings, with the decoding rules of the disc's
// topic table:
//  - no byte-order-mark test: a mark becomes U+FEFF at the start of the first line;
//  - lines end at CR LF, LF or CR; the last line needs no line end, and a line end at the very
//    end of the input starts no further line;
//  - a byte that does not begin a valid sequence (a stray continuation byte, a lead byte without
//    its continuation bytes, an overlong form, the bytes FE and FF) becomes U+FFFD and decoding
//    goes on with the next byte;
//  - a well-formed sequence of four to six bytes (a character beyond U+FFFF) becomes one U+FFFD;
//  - an incomplete sequence at the end of the input is dropped.
// A line may be bounded in length; the file reader bounds it, so that a file without line ends
// cannot fill the memory, and the file's length, so that a file of many short lines cannot
// either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <limits>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "base/native_file.h"

// Decodes UTF-8 bytes incrementally into lines. Feed the input in pieces of any size, then call
// Finish() once; completed lines are appended to the given list.
class Utf8LineDecoder {
 public:
  // A line of more than max_line_bytes bytes of input (its line end not counted) stops the
  // decoding: that line and everything after it are dropped, and OverlongLine tells its number.
  explicit Utf8LineDecoder(std::size_t max_line_bytes = std::numeric_limits<std::size_t>::max())
      : max_line_bytes_(max_line_bytes) {}

  void Feed(std::string_view bytes, std::deque<std::u16string>& lines);
  void Finish(std::deque<std::u16string>& lines);

  // The number (from 1) of the first line longer than the bound; 0 while there is none.
  std::size_t OverlongLine() const { return overlong_line_; }

 private:
  void Decode(bool at_end, std::deque<std::u16string>& lines);
  // Adds a code unit decoded from `bytes` bytes of input.
  void Put(char16_t unit, std::size_t bytes, std::deque<std::u16string>& lines);

  const std::size_t max_line_bytes_;
  std::string pending_;          // bytes not decoded yet: the start of an unfinished sequence
  std::u16string line_;          // the line being built
  std::size_t line_bytes_ = 0;   // bytes of input in line_
  std::size_t lines_ended_ = 0;  // lines completed so far
  std::size_t overlong_line_ = 0;
  bool after_cr_ = false;        // the last code unit was a CR, so a following LF ends nothing
  bool line_open_ = false;       // something was read since the last line end
};

// All lines of a byte string.
std::vector<std::u16string> DecodeUtf8Lines(std::string_view bytes);

// Reads a file through a Utf8LineDecoder. Only a regular file is read (links followed): a pipe or
// a device, which could block or never end, is refused at Open. It is opened for reading only, so
// other readers of the same file are not disturbed.
class Utf8LineReader {
 public:
  // The longest line read, in bytes of the file without its line end: 1 MiB.
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
  // The longest file read: 16 MiB.
  static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

  Utf8LineReader() = default;
  Utf8LineReader(const Utf8LineReader&) = delete;
  Utf8LineReader& operator=(const Utf8LineReader&) = delete;

  // Opens the file; the system's reason in error when it cannot be opened (EINVAL for a file that
  // is not a regular file, EISDIR for a folder).
  void Open(const std::filesystem::path& native_path, std::error_code& error);
  // The next line; false at the end of the file. Throws Error "Cannot read file PATH. REASON"
  // when reading fails, "Cannot read file PATH. Line N is longer than 1048576 bytes" in place of
  // a line longer than kMaxLineBytes (the lines before it are read first), and "Cannot read file
  // PATH. The file is larger than 16777216 bytes" for a file longer than kMaxFileBytes (before
  // any line; after the lines of its first 16 MiB when it grows while it is read).
  bool ReadLine(std::u16string& line);

 private:
  NativeFile file_;
  std::filesystem::path path_;
  std::uint64_t counted_ = 0;  // bytes read so far; from the open the length of a file beyond the bound
  bool finished_ = false;
  Utf8LineDecoder decoder_{kMaxLineBytes};
  std::deque<std::u16string> ready_;
};

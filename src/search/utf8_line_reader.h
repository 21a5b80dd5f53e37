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
#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "base/native_file.h"

// Decodes UTF-8 bytes incrementally into lines. Feed the input in pieces of any size, then call
// Finish() once; completed lines are appended to the given list.
class Utf8LineDecoder {
 public:
  void Feed(std::string_view bytes, std::deque<std::u16string>& lines);
  void Finish(std::deque<std::u16string>& lines);

 private:
  void Decode(bool at_end, std::deque<std::u16string>& lines);
  void Put(char16_t unit, std::deque<std::u16string>& lines);

  std::string pending_;     // bytes not decoded yet: the start of an unfinished sequence
  std::u16string line_;     // the line being built
  bool after_cr_ = false;   // the last code unit was a CR, so a following LF ends nothing
  bool line_open_ = false;  // something was read since the last line end
};

// All lines of a byte string.
std::vector<std::u16string> DecodeUtf8Lines(std::string_view bytes);

// Reads a file through a Utf8LineDecoder. The file is opened for reading only, so other readers
// of the same file are not disturbed.
class Utf8LineReader {
 public:
  Utf8LineReader() = default;
  Utf8LineReader(const Utf8LineReader&) = delete;
  Utf8LineReader& operator=(const Utf8LineReader&) = delete;

  // Opens the file; the system's reason in error when it cannot be opened.
  void Open(const std::filesystem::path& native_path, std::error_code& error);
  // The next line; false at the end of the file. Throws Error, naming the file and the system's
  // reason, when reading fails.
  bool ReadLine(std::u16string& line);

 private:
  NativeFile file_;
  std::filesystem::path path_;
  bool finished_ = false;
  Utf8LineDecoder decoder_;
  std::deque<std::u16string> ready_;
};

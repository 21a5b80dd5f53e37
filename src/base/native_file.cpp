/*
 * Converts paths and error codes to text and manages the ownership of NativeFile's handle. A move
 * leaves kNone behind, so one object closes each handle. The destructor and move assignment call
 * Close without asking whether a file is open, so Close must accept kNone.
 */
#include "base/native_file.h"

#include <cstring>

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

// Reads the bare value as an errno number, whatever category the code carries.
std::string ReasonText(const std::error_code& error) { return std::generic_category().message(error.value()); }

NativeFile::NativeFile(NativeFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
  if (this != &other) {
    std::error_code ignored;
    Close(ignored);
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

NativeFile::~NativeFile() {
  std::error_code ignored;
  Close(ignored);
}

bool NativeFile::IsOpen() const noexcept { return handle_ != kNone; }

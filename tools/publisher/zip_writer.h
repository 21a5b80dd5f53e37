// Writes a ZIP archive of in-memory entries, deflated, with a fixed time stamp so that the same
// entries always give the same archive. The archive is written under a temporary name and
// renamed into place by Close; its folder is created when missing.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

struct zip;

// The ZIP library's text for one of its error codes.
std::string ZipLibraryErrorText(int code);

class ZipWriter {
 public:
  // Throws std::runtime_error when the archive cannot be created.
  explicit ZipWriter(std::filesystem::path path);
  ~ZipWriter();  // discards an archive that was not closed
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds an entry of that name (stored as given, no folder). Throws std::runtime_error.
  void Add(std::string_view name, std::string bytes);
  // Writes the archive. Throws std::runtime_error; the target is then left as it was.
  void Close();

 private:
  std::filesystem::path path_, temporary_;
  zip* archive_ = nullptr;
  std::deque<std::string> contents_;  // libzip reads them only when the archive is written
};

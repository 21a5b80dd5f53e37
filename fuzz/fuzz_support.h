// Shared by the fuzz targets: a private sandbox folder for the run, a snapshot of a folder tree
// to prove that nothing was written where it must not be, and a failure that libFuzzer records.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

namespace fs = std::filesystem;

// Reports a broken property and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz property violated: %s\n", what.c_str());
  std::fflush(stderr);
  abort();
}

inline void Require(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// A folder of its own under the system's temporary folder ($TMPDIR), removed when the process
// ends through exit(); fuzz/run.sh gives every target a TMPDIR of its own that it removes
// afterwards, since the fuzzing engine may end the process without the exit handlers.
inline const fs::path& SandboxRoot() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "verbaluce-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("cannot create the sandbox");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(SandboxRoot(), ec);
    });
    return fs::canonical(pattern);
  }();
  return root;
}

// Every path under dir (relative, sorted) with its kind: "f" file, "d" folder, "l" link, "o" other.
inline std::vector<std::string> Snapshot(const fs::path& dir) {
  std::vector<std::string> entries;
  const std::string prefix = dir.string() + "/";
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    const fs::file_status status = it->symlink_status(kind_ec);
    const char* kind = fs::is_symlink(status) ? "l"
                       : fs::is_directory(status) ? "d"
                       : fs::is_regular_file(status) ? "f"
                                                     : "o";
    entries.push_back(std::string(kind) + " " + it->path().string().substr(prefix.size()));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Removes everything inside dir, keeping dir.
inline void ClearFolder(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code remove_ec;
    fs::remove_all(it->path(), remove_ec);
  }
}

inline void WriteFile(const fs::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) Fail("cannot write " + file.string());
}

// Reads bytes off the front of the fuzz input; reads past the end give zeros and empty strings.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  std::string Bytes(size_t n) {
    n = std::min(n, size_ - std::min(pos_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  std::string Rest() { return Bytes(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz

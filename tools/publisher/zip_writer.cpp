/*
 * Collects entries in memory and has libzip write them as one archive. The constructor opens an
 * archive under a temporary name, Add registers entries, and Close makes libzip compress and write
 * them before the file is renamed to its target. Add and Close rely on archive_ being open, so
 * Close comes once, after the last Add. Without a successful Close, the destructor discards the
 * pending archive.
 */
#include "publisher/zip_writer.h"

#include "publisher/zip_library_libzip.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// 1 June 2008, 12:00, in MS-DOS form.
constexpr zip_uint16_t kDosDate = ((2008 - 1980) << 9) | (6 << 5) | 1;
// The hour sits above five bits of two-second steps and six bits of minutes, so noon is 12 << 11 =
// 24576 with both lower fields zero.
constexpr zip_uint16_t kDosTime = 12 << 11;

}  // namespace

std::string ZipLibraryErrorText(int code) {
  const LibzipFunctions& lib = Libzip();
  zip_error_t error;
  lib.zip_error_init_with_code(&error, code);
  std::string text = lib.zip_error_strerror(&error);
  lib.zip_error_fini(&error);
  return text;
}

ZipWriter::ZipWriter(fs::path path) : path_(std::move(path)) {
  const LibzipFunctions& lib = Libzip();
  // The suffix is added to a copy, so "disc.zip" gives "disc.zip.part" in the same folder and
  // path_ keeps the final name.
  temporary_ = fs::path(path_).concat(".part");
  std::error_code ec;
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
  fs::remove(temporary_, ec);
  int error = 0;
  archive_ = lib.zip_open(temporary_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) throw std::runtime_error(path_.string() + ": " + ZipLibraryErrorText(error));
}

ZipWriter::~ZipWriter() {
  if (archive_) Libzip().zip_discard(archive_);
}

void ZipWriter::Add(std::string_view name, std::string bytes) {
  const LibzipFunctions& lib = Libzip();
  // The deque matters here: adding at its end does not move earlier strings, so the pointers that
  // libzip already holds stay valid. A vector could move them when it grows.
  contents_.push_back(std::move(bytes));
  const std::string& data = contents_.back();
  // The last argument, 0, tells libzip not to free the buffer; contents_ remains its owner.
  zip_source_t* source = lib.zip_source_buffer(archive_, data.data(), data.size(), 0);
  if (!source) throw std::runtime_error(path_.string() + ": " + lib.zip_strerror(archive_));
  const std::string entry(name);
  const zip_int64_t index = lib.zip_file_add(archive_, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    lib.zip_source_free(source);
    throw std::runtime_error(path_.string() + ": " + entry + ": " + lib.zip_strerror(archive_));
  }
  if (lib.zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
      lib.zip_file_set_dostime(archive_, zip_uint64_t(index), kDosTime, kDosDate, 0) != 0)
    throw std::runtime_error(path_.string() + ": " + entry + ": " + lib.zip_strerror(archive_));
}

void ZipWriter::Close() {
  const LibzipFunctions& lib = Libzip();
  if (lib.zip_close(archive_) != 0) {
    const std::string reason = lib.zip_strerror(archive_);
    throw std::runtime_error(path_.string() + ": " + reason);  // the destructor discards it
  }
  // zip_close has freed the archive, so the pointer is cleared before anything else can throw and
  // lead the destructor to discard it again. The entry data is no longer needed from here on.
  archive_ = nullptr;
  contents_.clear();
  std::error_code ec;
  fs::rename(temporary_, path_, ec);
  if (ec) {
    const std::string reason = ec.message();
    fs::remove(temporary_, ec);
    throw std::runtime_error(path_.string() + ": " + reason);
  }
}

// Reading the disc's two ZIP archives: the proclamation archive (no password) and the registry
// archive (traditional PKWARE encryption). Both editions read them with the program's own reader
// (src/base/zip_reader_zlib.cpp), so that they accept, refuse and fail alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/errors.h"

// Why an archive or an entry could not be read. The values and texts are those of the ZIP
// library (ZIP_ER_...), which messages and tests quote.
enum class ZipErrorCode : int {
  Ok = 0,
  MultiDisk = 1,
  Seek = 4,
  Read = 5,
  Crc = 7,
  NoEntry = 9,        // "No such file": the archive file does not exist
  Exists = 10,        // two entries of one name (with the consistency check)
  Open = 11,
  Zlib = 13,
  Memory = 14,
  CompressionNotSupported = 16,
  EndOfFile = 17,
  Invalid = 18,
  NotZip = 19,
  Internal = 20,
  Inconsistent = 21,
  EncryptionNotSupported = 24,
  NoPassword = 26,
  WrongPassword = 27,
  OperationNotSupported = 28,  // the path names a folder
  CompressedData = 31,
};

// The library's text for a code ("No such file", "Not a zip archive", ...). A code that comes
// with a system error (Open, Read, Seek) is followed by ": " and the system's wording of
// system_error, an errno value; Zlib by ": " and the compression library's wording of its error.
std::string ZipErrorText(ZipErrorCode code, int system_error = 0);

// An archive or entry error; what() is the text of ZipErrorText.
class ZipError : public Error {
 public:
  explicit ZipError(ZipErrorCode code, int system_error = 0)
      : Error(ZipErrorText(code, system_error)), code_(code) {}
  ZipError(ZipErrorCode code, const std::string& text) : Error(text), code_(code) {}
  ZipErrorCode code() const noexcept { return code_; }

 private:
  ZipErrorCode code_;
};

struct ZipOpenOptions {
  // Also check that the central directory agrees with the local headers (refuses archives that
  // another packer wrote slightly inconsistently).
  bool check_consistency = false;
};

// An open archive. Reads never change it; one reader is used by one thread at a time.
class ZipReader {
 public:
  virtual ~ZipReader() = default;

  // Number of entries.
  virtual std::size_t Count() const = 0;
  // The entry's name as stored, without conversion (the disc's code page).
  virtual std::string RawName(std::size_t index) const = 0;
  // The entry's size as its central header declares it (Extract hands over no more).
  virtual std::uint64_t Size(std::size_t index) const = 0;
  // Hands the entry's data to sink piece by piece. An empty password reads an unencrypted entry.
  // Throws ZipError when the data cannot be read: unsupported compression or encryption, no or a
  // wrong password, damaged data, data beyond the entry's declared size (Inconsistent, at the
  // first byte beyond it), or a CRC that does not match (checked after the last piece). A sink
  // may have received data before the error.
  virtual void Extract(std::size_t index, std::string_view password,
                       const std::function<void(std::span<const std::uint8_t>)>& sink) const = 0;
};

// Opens the archive at path. Throws ZipError: NoEntry for a missing file, NotZip for an empty
// file or anything that is not an archive, Inconsistent (with check_consistency), Open or Read
// with the system's reason.
std::unique_ptr<ZipReader> OpenZipReader(const std::filesystem::path& path, ZipOpenOptions options = {});

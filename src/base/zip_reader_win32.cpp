// The Windows edition reads its archives with the portable reader on zlib.
#include "base/zip_reader.h"
#include "base/zip_reader_zlib.h"

std::unique_ptr<ZipReader> OpenZipReader(const std::filesystem::path& path, ZipOpenOptions options) {
  return OpenZlibZipReader(path, options);
}

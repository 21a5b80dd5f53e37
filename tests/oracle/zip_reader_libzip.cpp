#include "oracle/zip_reader_libzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

struct ZipDiscard {
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
using ZipArchivePtr = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

ZipErrorCode CodeOf(int code) { return static_cast<ZipErrorCode>(code); }

// The library's text for a code, with errno as the system error of the codes that carry one.
ZipError ErrorOfCode(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  ZipError result(CodeOf(code), zip_error_strerror(&error));
  zip_error_fini(&error);
  return result;
}

ZipError ErrorOf(zip_error_t* error) { return ZipError(CodeOf(zip_error_code_zip(error)), zip_error_strerror(error)); }

class LibzipReader final : public ZipReader {
 public:
  explicit LibzipReader(ZipArchivePtr archive) : archive_(std::move(archive)) {}

  std::size_t Count() const override {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
  }

  std::string RawName(std::size_t index) const override {
    const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
    if (!name) throw ErrorOf(zip_get_error(archive_.get()));
    return name;
  }

  std::uint64_t Size(std::size_t index) const override {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) throw ErrorOf(zip_get_error(archive_.get()));
    return (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
  }

  void Extract(std::size_t index, std::string_view password,
               const std::function<void(std::span<const std::uint8_t>)>& sink) const override {
    // An entry whose encryption the library cannot undo is refused before it is opened: the
    // library's opening fails on it without freeing what it set up.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) throw ErrorOf(zip_get_error(archive_.get()));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(stat.encryption_method, 0))
      throw ErrorOfCode(ZIP_ER_ENCRNOTSUPP);

    const std::string pass(password);
    ZipFilePtr entry(zip_fopen_index_encrypted(archive_.get(), index, 0, pass.empty() ? nullptr : pass.c_str()));
    if (!entry) throw ErrorOf(zip_get_error(archive_.get()));
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
      const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (got < 0) throw ErrorOf(zip_file_get_error(entry.get()));
      if (got == 0) break;
      sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
    }
    // Closing checks the entry's CRC; a wrong password that passed the header check fails here.
    const int close_code = zip_fclose(entry.release());
    if (close_code != 0) throw ErrorOfCode(close_code);
  }

 private:
  ZipArchivePtr archive_;
};

}  // namespace

std::unique_ptr<ZipReader> OpenLibraryZipReader(const std::filesystem::path& path, ZipOpenOptions options) {
  // The library takes an empty file for an empty archive; it holds no archive at all.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) throw ErrorOfCode(ZIP_ER_NOZIP);
  int code = 0;
  ZipArchivePtr archive(zip_open(path.c_str(), ZIP_RDONLY | (options.check_consistency ? ZIP_CHECKCONS : 0), &code));
  if (!archive) throw ErrorOfCode(code);
  return std::make_unique<LibzipReader>(std::move(archive));
}

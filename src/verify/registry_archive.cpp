#include "verify/registry_archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zip.h>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/zip_archive_support.h"

namespace {

[[noreturn]] void RaiseArchive(const std::filesystem::path& archive, const std::string& reason) {
  throw Error("Cannot unpack archive " + archive.string() + ": " + reason);
}

// The part of an entry name after its last separator ("/" or "\").
std::string BaseName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace

void UnpackRegistry(const std::filesystem::path& archive, const std::filesystem::path& directory,
                    std::string_view password) {
  // The archive is opened by name only after it was found to be a regular, non-empty file.
  {
    const FileHandle probe = OpenRegularFile(archive);
    struct stat st {};
    if (::fstat(probe.get(), &st) != 0) RaiseArchive(archive, std::strerror(errno));
    if (st.st_size == 0) RaiseArchive(archive, "the archive is empty");
  }
  int code = 0;
  ZipArchivePtr zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) RaiseArchive(archive, ZipErrorText(code));
  const std::string pass(password);
  if (zip_set_default_password(zip.get(), pass.c_str()) != 0) RaiseArchive(archive, zip_strerror(zip.get()));

  const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
  if (entries <= 0) RaiseArchive(archive, "the archive holds no entry");
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* raw_name = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!raw_name) RaiseArchive(archive, zip_strerror(zip.get()));
    const std::string name = BaseName(raw_name);
    if (name.empty() || name == "." || name == "..") continue;  // a folder entry

    // An entry whose encryption the library cannot undo is refused before it is opened: the
    // library's opening fails on it without freeing what it set up.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0)
      RaiseArchive(archive, std::string(raw_name) + ": " + zip_strerror(zip.get()));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(stat.encryption_method, 0))
      RaiseArchive(archive, std::string(raw_name) + ": " + ZipErrorText(ZIP_ER_ENCRNOTSUPP));

    ZipFilePtr entry(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
    if (!entry) RaiseArchive(archive, std::string(raw_name) + ": " + zip_strerror(zip.get()));
    const std::filesystem::path target = directory / name;
    bool complete = false;
    try {
      const FileHandle out = CreateOutputFile(target);
      for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) RaiseArchive(archive, std::string(raw_name) + ": " + zip_file_strerror(entry.get()));
        if (got == 0) break;
        WriteAll(out, target, std::span<const std::uint8_t>(buffer.data(), std::size_t(got)));
      }
      // Closing checks the entry's CRC; a wrong password that passed the header check fails here.
      const int close_code = zip_fclose(entry.release());
      if (close_code != 0) RaiseArchive(archive, std::string(raw_name) + ": " + ZipErrorText(close_code));
      complete = true;
    } catch (...) {
      if (!complete) {
        std::error_code ec;
        std::filesystem::remove(target, ec);
      }
      throw;
    }
  }
}

void PackRegistry(const std::filesystem::path& input, std::string_view entry_name,
                  const std::filesystem::path& archive, std::string_view password) {
  // libzip writes the archive under a temporary name of its own and renames it on close.
  int code = 0;
  ZipArchivePtr zip(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!zip) throw Error("Cannot create archive " + archive.string() + ": " + ZipErrorText(code));
  const auto fail = [&](zip_t* z) {
    throw Error("Cannot create archive " + archive.string() + ": " + zip_strerror(z));
  };
  zip_source_t* source = zip_source_file(zip.get(), input.c_str(), 0, -1);
  if (!source) fail(zip.get());
  const std::string name(entry_name);
  const zip_int64_t index = zip_file_add(zip.get(), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    fail(zip.get());
  }
  const std::string pass(password);
  if (zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
      zip_file_set_encryption(zip.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, pass.c_str()) != 0)
    fail(zip.get());
  zip_t* raw = zip.release();
  if (zip_close(raw) != 0) {
    const std::string reason = zip_strerror(raw);
    zip_discard(raw);
    throw Error("Cannot create archive " + archive.string() + ": " + reason);
  }
}

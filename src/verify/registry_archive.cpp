#include "verify/registry_archive.h"

#include <memory>
#include <string>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/zip_reader.h"

namespace {

[[noreturn]] void RaiseArchive(const std::filesystem::path& archive, const std::string& reason) {
  throw Error("Cannot unpack archive " + PathToUtf8(archive) + ": " + reason);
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
    NativeFile probe = OpenRegularFile(archive);
    std::error_code error;
    const std::uint64_t size = probe.Size(error);
    if (error) RaiseArchive(archive, ReasonText(error));
    if (size == 0) RaiseArchive(archive, "the archive is empty");
  }
  std::unique_ptr<ZipReader> zip;
  try {
    zip = OpenZipReader(archive, {.check_consistency = true});
  } catch (const ZipError& error) {
    RaiseArchive(archive, error.what());
  }

  const std::size_t entries = zip->Count();
  if (entries == 0) RaiseArchive(archive, "the archive holds no entry");
  for (std::size_t i = 0; i < entries; ++i) {
    std::string raw_name;
    try {
      raw_name = zip->RawName(i);
    } catch (const ZipError& error) {
      RaiseArchive(archive, error.what());
    }
    const std::string name = BaseName(raw_name);
    if (name.empty() || name == "." || name == "..") continue;  // a folder entry

    const std::filesystem::path target = directory / PathFromUtf8(name);
    bool complete = false;
    try {
      NativeFile out = CreateOutputFile(target);
      zip->Extract(i, password, [&](std::span<const std::uint8_t> bytes) { WriteAll(out, target, bytes); });
      complete = true;
    } catch (const ZipError& error) {
      RemoveFile(target);
      RaiseArchive(archive, raw_name + ": " + error.what());
    } catch (...) {
      if (!complete) RemoveFile(target);
      throw;
    }
  }
}

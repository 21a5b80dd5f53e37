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

// True for the registry's entry: "registry.raw" at the root, in any case.
bool IsRegistryEntry(std::string_view name) {
  if (name.size() != kRegistryEntryName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
    if (c != kRegistryEntryName[i]) return false;
  }
  return true;
}

}  // namespace

void UnpackRegistry(const std::filesystem::path& archive, const std::filesystem::path& target,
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
  // Only the registry is taken: another entry written beside it could stand in for a file that
  // the program later takes from the temporary folder.
  std::size_t found = entries;
  std::string raw_name;
  for (std::size_t i = 0; i < entries && found == entries; ++i) {
    try {
      raw_name = zip->RawName(i);
    } catch (const ZipError& error) {
      RaiseArchive(archive, error.what());
    }
    if (IsRegistryEntry(raw_name)) found = i;
  }
  if (found == entries) RaiseArchive(archive, "the archive holds no " + std::string(kRegistryEntryName));

  bool complete = false;
  try {
    NativeFile out = CreateOutputFile(target);
    zip->Extract(found, password, [&](std::span<const std::uint8_t> bytes) { WriteAll(out, target, bytes); });
    complete = true;
  } catch (const ZipError& error) {
    RemoveFile(target);
    RaiseArchive(archive, raw_name + ": " + error.what());
  } catch (...) {
    if (!complete) RemoveFile(target);
    throw;
  }
}

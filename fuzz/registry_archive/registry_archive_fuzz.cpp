// Unpacking "registry.zip" from hostile bytes: entry names with "..", absolute paths and both
// separators, link entries, wrong and huge declared sizes, a wrong password, damaged data. The
// properties: no crash; a failure is the system's error; nothing is created, changed or removed
// outside the temporary folder; in it only the registry's target file, a plain file, and none left
// partly written when the unpacking fails.
//
// Input: the first byte chooses the form of the rest.
//   even: the rest is the archive file itself;
//   odd:  the rest describes entries, written with the ZIP library and encrypted with the
//         registry password, each as FLAGS NAMELEN NAME CONTENTLEN(2) CONTENT, where FLAGS
//         bit 0 marks a link entry, bit 1 deflate, bit 2 a wrong password.
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/errors.h"
#include "build_settings.h"
#include "fuzz_support.h"
#include "verify/registry_archive.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

struct Sandbox {
  fs::path root, temp, archive;
  std::vector<std::string> outside;  // the snapshot of root without the temporary folder
};
Sandbox* sandbox = nullptr;

std::vector<std::string> Outside(const Sandbox& s) {
  std::vector<std::string> out;
  for (std::string& entry : fuzz::Snapshot(s.root))
    if (entry.find(" temp/") == std::string::npos) out.push_back(std::move(entry));
  return out;
}

bool BuildArchive(fuzz::Input& in, const fs::path& file) {
  int error = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return false;
  std::vector<std::string> contents;
  contents.reserve(16);
  const std::string password(build_settings::RegistryPassword);
  for (int i = 0; i < 16 && !in.empty(); ++i) {
    const uint8_t flags = in.Byte();
    const std::string name = in.Bytes(in.Byte());
    contents.push_back(in.Bytes(in.Word() % 4096));
    zip_source_t* source = zip_source_buffer(za, contents.back().data(), contents.back().size(), 0);
    if (!source) continue;
    const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (flags & 1)
      zip_file_set_external_attributes(za, entry, 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    zip_set_file_compression(za, entry, (flags & 2) ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_encryption(za, entry, ZIP_EM_TRAD_PKWARE, (flags & 4) ? "wrong-secret" : password.c_str());
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  auto* s = new Sandbox;
  s->root = fuzz::SandboxRoot();
  s->temp = s->root / "temp";
  s->archive = s->root / "archive" / "registry.zip";  // outside the folder it is unpacked into
  fs::create_directories(s->temp);
  fs::create_directories(s->archive.parent_path());
  fuzz::WriteFile(s->root / "victim", "outside");
  fuzz::WriteFile(s->temp.parent_path() / "registry.raw", "beside the temporary folder");
  fs::current_path(s->root / "archive");
  s->outside = Outside(*s);
  sandbox = s;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Sandbox& s = *sandbox;
  fuzz::ClearFolder(s.temp);
  fuzz::Input in(data, size);
  if (in.Byte() & 1) {
    if (!BuildArchive(in, s.archive)) return 0;
  } else {
    fuzz::WriteFile(s.archive, in.Rest());
  }

  try {
    UnpackRegistry(s.archive, s.temp / "run.raw", build_settings::RegistryPassword);
  } catch (const Error&) {
    // A damaged archive or a wrong password: the verification fails.
  }

  // Only the registry's own file, whatever else the archive holds.
  for (const std::string& entry : fuzz::Snapshot(s.temp))
    Require(entry == "f run.raw",
            "not the registry's file in the temporary folder: " + entry);
  std::vector<std::string> outside = Outside(s);
  std::erase(outside, "f archive/registry.zip");
  std::vector<std::string> expected = s.outside;
  std::erase(expected, "f archive/registry.zip");
  Require(outside == expected, "written outside the temporary folder");
  return 0;
}

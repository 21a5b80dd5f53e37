// Printing a proclamation from a hostile archive: entry names with "..", absolute paths and
// separators of both forms, link entries, wrong and huge declared sizes, damaged data. The
// properties: no crash, nothing created, changed or removed outside the private temporary
// folder (its parent and the disc folder stay as they were), only plain files in that folder,
// no partial file left behind, and the clean-up removes every printed copy.
//
// Input: the first byte chooses the form of the rest.
//   even: the rest is the archive file itself, byte for byte;
//   odd:  the rest describes entries that are written with the ZIP library, each as
//         FLAGS NAMELEN NAME CONTENTLEN(2, little endian) CONTENT, where FLAGS bit 0 marks a
//         link entry (Unix mode in the external attributes), bit 1 deflate, bit 2 encryption.
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "app/proclamations.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

struct Sandbox {
  fs::path root, disc, archive, tmpdir, temp;
  std::string temp_entry;             // the temporary folder as Snapshot(root) names it
  std::vector<std::string> baseline;  // root outside the temporary folder
};

Sandbox* sandbox = nullptr;

// The snapshot of root without what lies inside the private temporary folder.
std::vector<std::string> Outside(const Sandbox& s) {
  const std::string& inside = s.temp_entry;
  std::vector<std::string> out;
  for (std::string& entry : fuzz::Snapshot(s.root)) {
    if (entry.size() > inside.size() && entry.compare(2, inside.size() - 2, inside, 2) == 0 &&
        entry[inside.size()] == '/')
      continue;
    if (entry.rfind("f disc/05_Vellaro/data.zip", 0) == 0) continue;  // rewritten per input
    out.push_back(std::move(entry));
  }
  return out;
}

void CheckTemporaryFolder(const Sandbox& s, const std::string& context) {
  struct stat st {};
  Require(lstat(s.temp.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700,
          "the temporary folder is no longer a private folder (" + context + ")");
  for (const std::string& entry : fuzz::Snapshot(s.temp)) {
    Require(entry.rfind("f ", 0) == 0 && entry.find('/') == std::string::npos,
            "not a plain file in the temporary folder: " + entry + " (" + context + ")");
    Require(entry.rfind("f .part-", 0) != 0, "partial file left: " + entry + " (" + context + ")");
  }
  Require(Outside(s) == s.baseline, "written outside the temporary folder (" + context + ")");
}

// Writes the entries described by the input with the ZIP library; false when it refuses them.
bool BuildArchive(fuzz::Input& in, const fs::path& file) {
  int error = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return false;
  std::vector<std::string> contents;  // the library reads them when the archive is closed
  contents.reserve(16);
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
    if (flags & 4) zip_file_set_encryption(za, entry, ZIP_EM_TRAD_PKWARE, "secret");
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    return false;
  }
  return true;
}

}  // namespace

// The print request starts a program; here process creation fails at once, as it may on a real
// system, so that every input runs in microseconds instead of waiting for a child.
extern "C" pid_t fork() {
  errno = EAGAIN;
  return -1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  auto* s = new Sandbox;
  s->root = fuzz::SandboxRoot();
  s->disc = s->root / "disc";
  s->tmpdir = s->root / "tmp";
  s->temp = s->tmpdir / ("verbaluce-" + std::to_string(geteuid()));
  s->archive = s->disc / "05_Vellaro" / "data.zip";
  s->temp_entry = "d " + fs::relative(s->temp, s->root).string();
  fs::create_directories(s->archive.parent_path());
  fs::create_directories(s->temp);
  fs::permissions(s->temp, fs::perms::owner_all, fs::perm_options::replace);
  fuzz::WriteFile(s->root / "victim", "outside");
  fuzz::WriteFile(s->tmpdir / "victim", "beside the temporary folder");
  fuzz::WriteFile(s->disc / "victim", "on the disc");
  setenv("TMPDIR", s->tmpdir.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");  // the private folder below TMPDIR, not in the user's runtime folder
  setenv("VERBALUCE_SHELL", "/bin/true", 1);  // never the desktop's printer
  fs::current_path(s->disc);
  s->baseline = Outside(*s);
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

  ProclamationArchive archive;
  try {
    archive.Open(s.archive);
  } catch (const Error&) {
    return 0;  // not an archive: the start window goes on without one
  }

  // Every entry name as a typed number (one with "*" or "?" among them prints only its own
  // entry), and a number that no entry has.
  std::vector<std::u16string> numbers;
  for (const std::string& name : archive.EntryNames()) {
    if (numbers.size() == 12) break;
    numbers.push_back(NarrowToWide(name));
  }
  numbers.push_back(u"9999");
  const auto ignore_notice = [](const std::u16string&) {};
  for (const std::u16string& number : numbers) {
    PrintProclamation(&archive, number, ignore_notice);
    CheckTemporaryFolder(s, "printing " + WideToUtf8(number));
  }
  archive.Close();

  DeletePrintedCopies();
  for (const std::string& entry : fuzz::Snapshot(s.temp))
    Require(entry.rfind("f qz", 0) != 0 || entry.size() < 8 ||
                entry.compare(entry.size() - 4, 4, ".pdf") != 0,
            "a printed copy survived the clean-up: " + entry);
  CheckTemporaryFolder(s, "after the clean-up");
  return 0;
}

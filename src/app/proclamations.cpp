#include "app/proclamations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/shell_launcher.h"
#include "base/zip_archive_support.h"

namespace fs = std::filesystem;

std::u16string NormalizeProclamationNumber(std::u16string_view text) {
  std::u16string number = TrimWide(text);
  if (number.size() < 4) number.insert(number.begin(), 4 - number.size(), u'0');
  if ((number.back() == u'a' || number.back() == u'b') && number.size() < 5)
    number.insert(number.begin(), u'0');
  return number;
}

// --- the archive -------------------------------------------------------------------------------

ProclamationArchive::~ProclamationArchive() { Close(); }

ProclamationArchive::ProclamationArchive(ProclamationArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)) {}

ProclamationArchive& ProclamationArchive::operator=(ProclamationArchive&& other) noexcept {
  if (this != &other) {
    Close();
    archive_ = std::exchange(other.archive_, nullptr);
  }
  return *this;
}

void ProclamationArchive::Open(const fs::path& native_path) {
  Close();
  std::error_code ec;
  fs::path full = fs::absolute(native_path, ec);
  if (ec) full = native_path;
  const auto fail = [&](int zip_error_code) {
    throw Error("Cannot open archive " + full.string() + ": " + ZipErrorText(zip_error_code));
  };
  // An empty file is no archive, whatever the reader would make of it.
  struct stat st {};
  if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) fail(ZIP_ER_NOZIP);
  int code = 0;
  archive_ = zip_open(full.c_str(), ZIP_RDONLY, &code);
  if (!archive_) fail(code);
}

void ProclamationArchive::Close() noexcept {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
}

std::vector<std::string> ProclamationArchive::EntryNames() const {
  std::vector<std::string> names;
  if (!archive_) return names;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw names: the disc's names are in its code page, compared byte for byte with the number.
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names.emplace_back(name ? name : "");
  }
  return names;
}

bool ProclamationArchive::ExtractEntry(std::size_t index, const fs::path& target) const {
  if (!archive_) return false;
  zip_file_t* entry = zip_fopen_index(archive_, index, 0);
  if (!entry) return false;

  // Written under a temporary name beside the target and renamed when complete, so that the
  // target is never a partial file.
  std::string part = (target.parent_path() / ".part-XXXXXX").string();
  const int fd = mkstemp(part.data());
  if (fd < 0) {
    zip_fclose(entry);
    return false;
  }
  bool ok = true;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    for (zip_int64_t written = 0; written < n;) {
      const ssize_t w = ::write(fd, buffer + written, static_cast<size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      written += w;
    }
    if (!ok) break;
  }
  if (zip_fclose(entry) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(part.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(part.c_str());
  return ok;
}

fs::path ProclamationArchivePath() {
  const std::string relative = std::string(sCollectionFolder) + "\\data.zip";
  const std::string root = WithSlash(GetStartDir());
  if (auto path = ResolveDiscPath(root, relative)) return *path;
  return fs::path(root) / sCollectionFolder / "data.zip";
}

// --- opening and printing ----------------------------------------------------------------------

void OpenProclamation(std::u16string_view field_text, const NoticeFunction& show_notice) {
  const std::string path = ProclamationPagePath(NormalizeProclamationNumber(field_text));
  if (!FileExists(path)) {
    if (show_notice) show_notice(FormatText(sProclamationMissing, TrimWide(field_text)));
    return;
  }
  OpenDocument(path);
}

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// A file mask: "*" any run of characters, "?" one character; ASCII letters match either case.
bool MatchesMask(std::string_view mask, std::string_view name) {
  std::size_t m = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || AsciiLower(mask[m]) == AsciiLower(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool HasWildcards(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

// A name that stays inside the folder it is joined to: no separator of either form, no NUL, and
// neither "." nor "..".
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string_view BaseName(std::string_view entry_name) {
  const std::size_t slash = entry_name.find_last_of("/\\");
  return slash == std::string_view::npos ? entry_name : entry_name.substr(slash + 1);
}

// Renames from to to unless to exists already, as the disc's system does.
bool RenameKeepingExisting(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link fails when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

bool PrintProclamation(const ProclamationArchive* archive, std::u16string_view number,
                       const NoticeFunction& show_notice) {
  const std::string narrow = WideToNarrow(number);
  const std::vector<std::string> names =
      archive ? archive->EntryNames() : std::vector<std::string>{};
  std::size_t found = names.size();
  for (std::size_t i = 0; i < names.size() && found == names.size(); ++i)
    if (EqualIgnoringAsciiCase(names[i], narrow)) found = i;
  if (found == names.size()) {
    if (show_notice) show_notice(FormatText(sProclamationMissing, TrimWide(number)));
    return false;
  }

  // Without a usable temporary folder, or for a number that would name a file outside it,
  // nothing is extracted, renamed or printed.
  const std::string temp = WithSlash(GetTempDir());
  if (temp.empty() || !IsPlainFileName(narrow)) return false;
  const fs::path folder(temp);
  const fs::path extracted = folder / NarrowToUtf8(narrow);

  // Entries that match a mask are written under their base names; the entry found comes last,
  // as temp + number whatever the case of its name, so that the rename below finds it.
  if (HasWildcards(narrow)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string_view base = BaseName(names[i]);
      if (i == found || !MatchesMask(narrow, names[i]) || !IsPlainFileName(base)) continue;
      archive->ExtractEntry(i, folder / NarrowToUtf8(base));
    }
  }
  archive->ExtractEntry(found, extracted);

  const fs::path copy = folder / NarrowToUtf8("qz" + narrow + ".pdf");
  RenameKeepingExisting(extracted, copy);  // an earlier copy of the same number is kept
  ShellExecute("print", copy, folder);
  return true;
}

void DeletePrintedCopies() {
  const std::string temp = GetTempDir();
  if (temp.empty()) return;
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    if (!MatchesMask("qz*.pdf", it->path().filename().string())) continue;
    std::error_code entry_ec;
    if (fs::is_directory(it->symlink_status(entry_ec))) continue;
    fs::remove(it->path(), entry_ec);
  }
}

// --- the document commands ---------------------------------------------------------------------

void InstallAcrobat() { OpenDocument(sAcrobatInstaller); }
void InstallSoftware() { OpenDocument("setup.exe"); }
void OpenContent() { OpenDocument(sContentPdf); }
void OpenIntroduction() { OpenDocument(sIntroductionPdf); }
void OpenOrderForm() { OpenDocument(sOrderFormPdf); }
void OpenAllProclamations() {
  OpenDocument(WithSlash(sCollectionFolder) + std::string(sAllProclamationsPdf));
}
void OpenThemesOverview() { OpenDocument(sThemesOverviewHtml); }
void OpenSearchExplanation() { OpenDocument("09_data\\index.html"); }

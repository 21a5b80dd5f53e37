#include "app/proclamations.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <system_error>
#include <utility>

#include "base/autorun_resource.h"
#include "base/byte_order.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/native_file.h"
#include "base/shell_launcher.h"
#include "base/start_documents.h"
#include "base/use_check.h"

namespace fs = std::filesystem;

std::u16string NormalizeProclamationNumber(std::u16string_view text) {
  std::u16string number = TrimWide(text);
  if (number.size() < 4) number.insert(number.begin(), 4 - number.size(), u'0');
  if ((number.back() == u'a' || number.back() == u'b') && number.size() < 5)
    number.insert(number.begin(), u'0');
  return number;
}

// --- the archive -------------------------------------------------------------------------------

namespace {

fs::path AbsolutePath(const fs::path& native_path) {
  std::error_code ec;
  fs::path full = fs::absolute(native_path, ec);
  return ec ? native_path : full;
}

[[noreturn]] void ThrowOpenError(const fs::path& full, const ZipError& error) {
  throw Error("Cannot open archive " + PathToUtf8(full) + ": " + error.what());
}

// The end record of a ZIP archive: its signature, and 18 more bytes of which the central
// directory's size (at 12) and offset (at 16) are used here. A comment of up to 65,535 bytes may
// follow it.
constexpr std::uint8_t kEndSignature[4] = {'P', 'K', 5, 6};
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kLongestTail = kEndRecordSize + 65535;

// True when the tail of a file of file_size bytes holds an end record whose central directory
// lies before it. Sizes and offsets of the 64-bit form (all bits set) pass.
bool HoldsEndRecord(std::span<const std::uint8_t> tail, std::uint64_t file_size) {
  if (tail.size() < kEndRecordSize) return false;
  const std::uint64_t tail_start = file_size - tail.size();
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    const std::uint8_t* record = tail.data() + at;
    if (!std::equal(std::begin(kEndSignature), std::end(kEndSignature), record)) continue;
    const std::uint32_t size = byte_order::GetU32(record + 12);
    const std::uint32_t offset = byte_order::GetU32(record + 16);
    if (size == 0xFFFFFFFF || offset == 0xFFFFFFFF) return true;
    if (std::uint64_t{offset} + size <= tail_start + at) return true;
  }
  return false;
}

// What the ZIP reader reports for a file that cannot be opened as a regular file.
ZipError OpenFailure(const std::error_code& error) {
  if (error == std::errc::no_such_file_or_directory) return ZipError(ZipErrorCode::NoEntry);
  if (error == std::errc::is_a_directory) return ZipError(ZipErrorCode::OperationNotSupported);
  return ZipError(ZipErrorCode::Open, error.value());
}

}  // namespace

void ProclamationArchive::Open(const fs::path& native_path) {
  Close();
  const fs::path full = AbsolutePath(native_path);
  try {
    reader_ = OpenZipReader(full);
  } catch (const ZipError& error) {
    ThrowOpenError(full, error);
  }
}

void ProclamationArchive::Locate(const fs::path& native_path) {
  Close();
  const fs::path full = AbsolutePath(native_path);
  std::error_code error;
  NativeFile file = NativeFile::Open(full, NativeFile::Mode::ReadRegular, error);
  if (error) ThrowOpenError(full, OpenFailure(error));
  const std::uint64_t size = file.Size(error);
  if (error) ThrowOpenError(full, ZipError(ZipErrorCode::Read, error.value()));
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(std::min<std::uint64_t>(size, kLongestTail)));
  const std::size_t got = file.ReadAt(size - tail.size(), tail, error);
  if (error) ThrowOpenError(full, ZipError(ZipErrorCode::Read, error.value()));
  if (got != tail.size() || !HoldsEndRecord(tail, size)) ThrowOpenError(full, ZipError(ZipErrorCode::NotZip));
  located_ = full;
}

void ProclamationArchive::OpenLocated() {
  if (!located_) return;
  const fs::path path = std::move(*located_);
  located_.reset();
  Open(path);
}

void ProclamationArchive::Close() noexcept {
  reader_.reset();
  located_.reset();
}

std::vector<std::string> ProclamationArchive::EntryNames() const {
  std::vector<std::string> names;
  if (!reader_) return names;
  const std::size_t count = reader_->Count();
  names.reserve(count);
  // Raw names: the disc's names are in its code page, compared byte for byte with the number.
  for (std::size_t i = 0; i < count; ++i) {
    try {
      names.push_back(reader_->RawName(i));
    } catch (const ZipError&) {
      names.emplace_back();
    }
  }
  return names;
}

bool ProclamationArchive::ExtractEntry(std::size_t index, const fs::path& target) const {
  if (!reader_) return false;
  // Written under a temporary name beside the target and renamed when complete, so that the
  // target is never a partial file.
  fs::path part;
  std::error_code error;
  NativeFile file = CreateUniqueFile(target.parent_path(), ".part-", 0600, part, error);
  if (error) return false;
  bool ok = true;
  try {
    reader_->Extract(index, {}, [&](std::span<const std::uint8_t> bytes) {
      file.Write(bytes, error);
      if (error) throw ZipError(ZipErrorCode::Internal);
    });
  } catch (const ZipError&) {
    ok = false;
  }
  if (ok) file.Close(error);
  if (ok && !error) RenameFile(part, target, true, error);
  if (!ok || error) {
    file = NativeFile();
    RemoveFile(part);
    return false;
  }
  return true;
}

std::string ProclamationArchiveName() { return std::string(sCollectionFolder) + "\\data.zip"; }

fs::path ProclamationArchivePath() {
  const fs::path root = GetStartDir();
  if (auto path = ResolveDiscPath(root, ProclamationArchiveName())) return *path;
  return root / sCollectionFolder / "data.zip";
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
  const fs::path folder = GetTempDir();
  if (folder.empty() || !IsPlainFileName(narrow)) return false;

  // Nothing is extracted from an archive that does not match the registry; the archive is
  // checked once a run, before the first print.
  CheckBeforeUse(ProclamationArchiveName(), [archive, names, found, narrow, folder](UseVerdict verdict) {
    // The window that owns the archive may have closed it meanwhile.
    if (verdict == UseVerdict::Failed || !archive->IsOpen()) return;
    const fs::path extracted = folder / PathFromUtf8(NarrowToUtf8(narrow));
    // Entries that match a mask are written under their base names; the entry found comes last,
    // as temp + number whatever the case of its name, so that the rename below finds it.
    if (HasWildcards(narrow)) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view base = BaseName(names[i]);
        if (i == found || !MatchesMask(narrow, names[i]) || !IsPlainFileName(base)) continue;
        archive->ExtractEntry(i, folder / PathFromUtf8(NarrowToUtf8(base)));
      }
    }
    archive->ExtractEntry(found, extracted);

    const fs::path copy = folder / PathFromUtf8(NarrowToUtf8("qz" + narrow + ".pdf"));
    std::error_code ignored;
    RenameFile(extracted, copy, false, ignored);  // an earlier copy of the same number is kept
    ShellExecute("print", copy, folder);
  });
  return true;
}

void DeletePrintedCopies() {
  const fs::path temp = GetTempDir();
  if (temp.empty()) return;
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    if (!MatchesMask("qz*.pdf", PathToUtf8(it->path().filename()))) continue;
    std::error_code entry_ec;
    if (fs::is_directory(it->symlink_status(entry_ec))) continue;
    fs::remove(it->path(), entry_ec);
  }
}

// --- the document commands ---------------------------------------------------------------------

void InstallAcrobat() { OpenDocument(StartDocumentPath(StartDocument::AcrobatInstaller)); }
void InstallSoftware() { OpenDocument(StartDocumentPath(StartDocument::SetupProgram)); }
void OpenContent() { OpenDocument(StartDocumentPath(StartDocument::Content)); }
void OpenIntroduction() { OpenDocument(StartDocumentPath(StartDocument::Introduction)); }
void OpenOrderForm() { OpenDocument(StartDocumentPath(StartDocument::OrderForm)); }
void OpenAllProclamations() { OpenDocument(StartDocumentPath(StartDocument::AllProclamations)); }
void OpenThemesOverview() { OpenDocument(StartDocumentPath(StartDocument::ThemesOverview)); }
void OpenSearchExplanation() { OpenDocument(StartDocumentPath(StartDocument::SearchExplanation)); }

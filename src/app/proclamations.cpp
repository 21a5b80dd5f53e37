#include "app/proclamations.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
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
  const std::size_t count = reader_->Count();
  names_.reserve(count);
  // Raw names: the disc's names are in its code page, compared byte for byte with the number.
  for (std::size_t i = 0; i < count; ++i) {
    try {
      names_.push_back(reader_->RawName(i));
    } catch (const ZipError&) {
      names_.emplace_back();
    }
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
  names_.clear();
  located_.reset();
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

// A name that stays inside the folder it is joined to: no separator of either form, no NUL, and
// neither "." nor "..".
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The copies that this run's prints have made. A copy is kept only by the rename that finishes
// it, under the lock, and only while no clean-up has come between its print and that rename, so
// a print that ends after the clean-up leaves nothing behind.
class PrintedCopies {
 public:
  // The clean-ups so far; a print keeps the number it started with.
  std::uint64_t Generation() {
    std::lock_guard lock(mutex_);
    return generation_;
  }

  // Renames the finished part to the first free name of folder (stem + ".pdf", then stem +
  // "-2.pdf", ...), never replacing a file, and keeps it. Empty when a clean-up has come since
  // the print began, or no name is free; the part then stays for the caller to remove.
  fs::path Keep(const fs::path& part, const fs::path& folder, const std::string& stem, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return {};
    for (int n = 1; n <= kNames; ++n) {
      const std::string name = n == 1 ? stem + ".pdf" : stem + "-" + std::to_string(n) + ".pdf";
      const fs::path copy = folder / PathFromUtf8(NarrowToUtf8(name));
      std::error_code error;
      RenameFile(part, copy, false, error);
      if (!error) {
        copies_.push_back(copy);
        return copy;
      }
      if (error != std::errc::file_exists) return {};
    }
    return {};
  }

  // Removes one copy (one that was not handed over).
  void Remove(const fs::path& copy) {
    std::lock_guard lock(mutex_);
    std::erase(copies_, copy);
    RemoveFile(copy);
  }

  void RemoveAll() {
    std::lock_guard lock(mutex_);
    ++generation_;
    for (const fs::path& copy : copies_) RemoveFile(copy);
    copies_.clear();
  }

 private:
  static constexpr int kNames = 1000;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::vector<fs::path> copies_;
};

// The run's copies, shared with the prints in progress.
const std::shared_ptr<PrintedCopies>& ThisRunsCopies() {
  static const auto copies = std::make_shared<PrintedCopies>();
  return copies;
}

// Writes entry index completely into a new copy (PrintedCopies::Keep) or not at all (a partial file
// is removed), reporting the bytes written of the entry's declared size. Empty on any error, and
// when progress ends the extraction.
fs::path ExtractCopy(const ZipReader& reader, std::size_t index, const fs::path& folder, const std::string& stem,
                     const UseProgress& progress, PrintedCopies& copies, std::uint64_t generation) {
  // Written under a temporary name and renamed when complete, so that a copy is never partial.
  fs::path part;
  std::error_code error;
  NativeFile file = CreateUniqueFile(folder, ".part-", 0600, part, error);
  if (error) return {};
  bool ok = true;
  try {
    const std::uint64_t size = reader.Size(index);
    std::uint64_t written = 0;
    reader.Extract(index, {}, [&](std::span<const std::uint8_t> bytes) {
      file.Write(bytes, error);
      written += bytes.size();
      if (error || !progress(written, size)) throw ZipError(ZipErrorCode::Internal);
    });
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) file.Close(error);
  fs::path copy;
  if (ok && !error) copy = copies.Keep(part, folder, stem, generation);
  if (copy.empty()) {
    file = NativeFile();
    RemoveFile(part);
  }
  return copy;
}

}  // namespace

bool PrintProclamation(const ProclamationArchive* archive, std::u16string_view number,
                       const NoticeFunction& show_notice) {
  const std::string narrow = WideToNarrow(number);
  static const std::vector<std::string> kNoNames;
  const std::vector<std::string>& names = archive ? archive->EntryNames() : kNoNames;
  const auto found = std::find_if(names.begin(), names.end(),
                                  [&](const std::string& name) { return EqualIgnoringAsciiCase(name, narrow); });
  const std::u16string shown = TrimWide(number);
  if (found == names.end()) {
    if (show_notice) show_notice(FormatText(sProclamationMissing, shown));
    return false;
  }
  // A number that would name a file outside the temporary folder is not printed.
  if (!IsPlainFileName(narrow)) return false;
  const fs::path folder = GetTempDir();
  if (folder.empty()) {
    if (show_notice) show_notice(FormatText(sPrintNotPrepared, shown));
    return false;
  }

  // Nothing is extracted from an archive that does not match the registry; the archive is
  // checked once a run, before the first print. The work and the hand-over share the copy.
  const std::shared_ptr<PrintedCopies> copies = ThisRunsCopies();
  const std::uint64_t generation = copies->Generation();
  const auto copy = std::make_shared<fs::path>();
  FileUse use;
  use.work = [reader = archive->SharedReader(), index = static_cast<std::size_t>(found - names.begin()),
              stem = "qz" + narrow, folder, copies, generation, copy](const UseProgress& progress) {
    *copy = ExtractCopy(*reader, index, folder, stem, progress, *copies, generation);
    return !copy->empty();
  };
  use.hand_over = [copy, folder] { return ShellExecute("print", *copy, folder); };
  use.done = [copies, generation, copy, shown, show_notice](UseOutcome outcome) {
    if (outcome == UseOutcome::HandOverFailed) copies->Remove(*copy);
    // After the clean-up (the window has closed) a print ends silently.
    if (copies->Generation() != generation || !show_notice) return;
    if (outcome == UseOutcome::WorkFailed) show_notice(FormatText(sPrintNotPrepared, shown));
    if (outcome == UseOutcome::HandOverFailed) show_notice(FormatText(sPrintNotHandedOver, shown));
  };
  UseAfterCheck(ProclamationArchiveName(), std::move(use));
  return true;
}

void DeletePrintedCopies() { ThisRunsCopies()->RemoveAll(); }

// --- the document commands ---------------------------------------------------------------------

void InstallAcrobat() { OpenDocument(StartDocumentPath(StartDocument::AcrobatInstaller)); }
void InstallSoftware() { OpenDocument(StartDocumentPath(StartDocument::SetupProgram)); }
void OpenContent() { OpenDocument(StartDocumentPath(StartDocument::Content)); }
void OpenIntroduction() { OpenDocument(StartDocumentPath(StartDocument::Introduction)); }
void OpenOrderForm() { OpenDocument(StartDocumentPath(StartDocument::OrderForm)); }
void OpenAllProclamations() { OpenDocument(StartDocumentPath(StartDocument::AllProclamations)); }
void OpenThemesOverview() { OpenDocument(StartDocumentPath(StartDocument::ThemesOverview)); }
void OpenSearchExplanation() { OpenDocument(StartDocumentPath(StartDocument::SearchExplanation)); }

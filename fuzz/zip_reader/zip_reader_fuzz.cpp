// The program's ZIP reader against the ZIP library's reader, on the same hostile bytes. The
// input is the archive file itself. It is opened by both readers, with and without the
// consistency check, and every entry is read without a password and with the registry password.
// The property: the readers agree. Both refuse the archive with the same code and text, or both
// open it with the same number of entries and the same raw names; then for each entry both give
// the same bytes, or both refuse it with the same code and text.
//
// Where the program's reader deliberately differs, the outcomes may differ:
//   - bzip2 compression and AES encryption with a password, which only the library reads: the
//     program's reader answers "Compression method not supported" and "Encryption method not
//     supported"; the library's own view of the entry, asked through its API, tells which
//     entries those are;
//   - an entry whose data go beyond its declared uncompressed size: the program's reader answers
//     "Zip archive inconsistent", the library hands on what a deflated entry inflates to;
//   - a file whose tail holds more end records than the program's reader takes as candidates
//     (the last four): the library ranks every one;
//   - a zip64 extra field longer than the escaped values of its central header need: the
//     program's reader refuses the archive as inconsistent, the library accepts some of them;
//   - a central directory longer than the entries its end record counts: the program's reader
//     answers "Zip archive inconsistent"; the library refuses it too, but depending on the
//     headers after the counted ones also with other codes ("Not a zip archive" when certain
//     ones lack their signature, or the code of an earlier candidate end record).
#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "base/zip_reader.h"
#include "fuzz_support.h"
#include "oracle/zip_reader_libzip.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

// Entry data beyond this many bytes are not compared: a deflated bomb in a small input would
// otherwise cost seconds per run. Both readers stop at the same place.
constexpr std::size_t kDataLimit = 1 << 20;
// At most this many entries are read (all names are compared).
constexpr std::size_t kEntryLimit = 32;

struct StopReading {};

struct Read {
  std::optional<ZipErrorCode> code;  // empty: read in full (or up to kDataLimit)
  std::string text;
  std::string data;
};

struct Outcome {
  std::optional<ZipErrorCode> code;  // why the archive did not open
  std::string text;
  std::vector<std::string> names;
  std::vector<Read> reads;  // per entry: without, then with the password
};

const std::string kPassword(build_settings::RegistryPassword);

template <typename Open>
Outcome Run(Open open, const fs::path& file, bool check_consistency) {
  Outcome out;
  std::unique_ptr<ZipReader> reader;
  try {
    reader = open(file, ZipOpenOptions{.check_consistency = check_consistency});
  } catch (const ZipError& error) {
    out.code = error.code();
    out.text = error.what();
    return out;
  }
  const std::size_t count = reader->Count();
  for (std::size_t i = 0; i < count; ++i) out.names.push_back(reader->RawName(i));
  for (std::size_t i = 0; i < count && i < kEntryLimit; ++i) {
    for (const std::string& password : {std::string(), kPassword}) {
      Read read;
      try {
        reader->Extract(i, password, [&](std::span<const std::uint8_t> bytes) {
          read.data.append(bytes.begin(), bytes.end());
          if (read.data.size() > kDataLimit) {
            read.data.resize(kDataLimit);
            throw StopReading{};
          }
        });
      } catch (const ZipError& error) {
        read.code = error.code();
        read.text = error.what();
      } catch (const StopReading&) {
      }
      out.reads.push_back(std::move(read));
    }
  }
  return out;
}

// What the library itself makes of the entry, asked through its API.
std::optional<zip_stat_t> LibraryStat(const fs::path& file, bool check_consistency, std::size_t index) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY | (check_consistency ? ZIP_CHECKCONS : 0), &error);
  if (!archive) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  const bool known = zip_stat_index(archive, index, 0, &stat) == 0;
  zip_discard(archive);
  if (!known) return std::nullopt;
  return stat;
}

// True when the entry is bzip2-compressed or AES-encrypted.
bool UsesWhatOnlyTheLibraryHas(const zip_stat_t& stat) {
  return ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_BZIP2) ||
         ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
          (stat.encryption_method == ZIP_EM_AES_128 || stat.encryption_method == ZIP_EM_AES_192 ||
           stat.encryption_method == ZIP_EM_AES_256));
}

// True when the program's reader stopped at the first byte beyond the entry's declared size,
// where the library went on: it handed on more, or found a fault further on.
bool StoppedAtDeclaredSize(const zip_stat_t& stat, const Read& library, const Read& program) {
  return (stat.valid & ZIP_STAT_SIZE) && program.data.size() == stat.size &&
         (library.code || library.data.size() > stat.size);
}

// True when the file's tail, where end records are looked for, holds more of them than the
// program's reader takes as candidates.
bool HasManyEndRecords(std::string_view bytes) {
  constexpr std::size_t kTail = 22 + 65536, kCandidates = 4;
  if (bytes.size() < 22) return false;
  std::size_t found = 0;
  for (std::size_t at = bytes.size() > kTail ? bytes.size() - kTail : 0; at + 22 <= bytes.size(); ++at)
    if (bytes.compare(at, 4, "PK\5\6") == 0 && ++found > kCandidates) return true;
  return false;
}

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// True when a central header in the bytes has a zip64 extra field longer than its escaped
// values need.
bool HasLongZip64Field(std::string_view bytes) {
  for (std::size_t at = 0; (at = bytes.find("PK\1\2", at)) != std::string_view::npos; ++at) {
    if (bytes.size() - at < 46) break;
    std::size_t needed = 8 * ((Le32(bytes, at + 20) == 0xffffffff) + (Le32(bytes, at + 24) == 0xffffffff) +
                              (Le32(bytes, at + 42) == 0xffffffff));
    // An escaped disk number takes four bytes more, when the field is read at all.
    if (needed > 0 && (Le32(bytes, at + 34) & 0xffff) == 0xffff) needed += 4;
    const std::size_t name = Le32(bytes, at + 28) & 0xffff, extra = Le32(bytes, at + 30) & 0xffff;
    std::size_t field = at + 46 + name;
    const std::size_t end = std::min(bytes.size(), field + extra);
    while (needed > 0 && field + 4 <= end) {
      const std::size_t size = Le32(bytes, field) >> 16;
      if ((Le32(bytes, field) & 0xffff) == 1 && size > needed) return true;
      field += 4 + size;
    }
  }
  return false;
}

// True when the last end record's directory holds bytes after the entries it counts.
bool HasUncountedDirectoryBytes(std::string_view bytes) {
  if (bytes.size() < 22) return false;
  const std::size_t end = bytes.rfind("PK\5\6", bytes.size() - 22);
  if (end == std::string_view::npos) return false;
  const std::size_t count = Le32(bytes, end + 8) >> 16;
  const std::uint64_t size = Le32(bytes, end + 12), offset = Le32(bytes, end + 16);
  if (offset + size > end) return false;
  std::uint64_t at = offset;
  for (std::size_t i = 0; i < count && at + 46 <= offset + size; ++i)
    at += 46 + (Le32(bytes, at + 28) & 0xffff) + (Le32(bytes, at + 28) >> 16) + (Le32(bytes, at + 32) & 0xffff);
  return at < offset + size;
}

std::string CodeText(const std::optional<ZipErrorCode>& code, const std::string& text) {
  return code ? std::to_string(static_cast<int>(*code)) + " \"" + text + "\"" : std::string("none");
}

void Compare(const fs::path& file, std::string_view bytes, bool check_consistency) {
  if (HasManyEndRecords(bytes)) return;
  const Outcome library = Run(OpenLibraryZipReader, file, check_consistency);
  const Outcome program = Run(OpenZipReader, file, check_consistency);
  const std::string context = check_consistency ? " (consistency check)" : "";
  if (program.code && library.code != program.code &&
      (HasLongZip64Field(bytes) ||
       (program.code == ZipErrorCode::Inconsistent && library.code && HasUncountedDirectoryBytes(bytes))))
    return;
  Require(library.code == program.code && library.text == program.text,
          "open: library " + CodeText(library.code, library.text) + ", program " +
              CodeText(program.code, program.text) + context);
  Require(library.names == program.names, "the entries differ" + context);
  for (std::size_t i = 0; i < library.reads.size(); ++i) {
    const Read& a = library.reads[i];
    const Read& b = program.reads[i];
    const std::size_t entry = i / 2;
    const std::string which = "entry " + std::to_string(entry) + (i % 2 ? " with" : " without") + " the password";
    if (b.code == ZipErrorCode::CompressionNotSupported || b.code == ZipErrorCode::EncryptionNotSupported ||
        b.code == ZipErrorCode::Inconsistent) {
      const std::optional<zip_stat_t> stat = LibraryStat(file, check_consistency, entry);
      if (stat && (b.code == ZipErrorCode::Inconsistent ? StoppedAtDeclaredSize(*stat, a, b)
                                                         : UsesWhatOnlyTheLibraryHas(*stat)))
        continue;
    }
    Require(a.code == b.code && a.text == b.text,
            which + ": library " + CodeText(a.code, a.text) + ", program " + CodeText(b.code, b.text) + context);
    if (!a.code) Require(a.data == b.data, which + ": the bytes differ" + context);
  }
}

fs::path* archive_file = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  archive_file = new fs::path(fuzz::SandboxRoot() / "archive.zip");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(*archive_file, bytes);
  Compare(*archive_file, bytes, false);
  Compare(*archive_file, bytes, true);
  return 0;
}

// The program's ZIP reader, on the compression library, for both editions.
//
// What it accepts and what it refuses, and with which code, follows the ZIP library (the
// publisher's writer, and the oracle of the tests and the fuzz target) as observed on damaged and
// hand-made archives, odd answers included (a missing file and a missing 64-bit size are both
// "No such file"; a damaged end record is sometimes "Not a zip archive", sometimes "Zip archive
// inconsistent"), because the program's messages quote them. Where it deliberately differs:
//   - bzip2 compression and AES encryption, which the library reads, are refused as an
//     unsupported method and an unsupported encryption (AES without a password is "No password
//     provided", as there);
//   - a zip64 field longer than the escaped values need is inconsistent (the library accepts
//     some, depending on what the spare bytes hold);
//   - a central directory longer than the entries its end record counts is inconsistent (the
//     library's answer also depends on the headers after the counted ones);
//   - only the last four end records of the file's tail are candidates (the library ranks every
//     one against every entry, which costs minutes on a tail full of copies);
//   - an entry whose data go beyond its declared uncompressed size fails as inconsistent at the
//     first byte beyond it (the library hands on whatever a deflated entry inflates to).
// Every size and offset is checked against the file before it is used, and entries are read
// in pieces, so that no declared size decides how much is allocated.
#include "base/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/byte_order.h"
#include "base/native_file.h"
#include "base/zip_cipher.h"

namespace {

using byte_order::GetU16;
using byte_order::GetU32;
using byte_order::GetU64;

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kEncryptionHeaderSize = 12;
// The end record is looked for in this many bytes at the end of the file: the record and the
// longest comment, and one byte more, as the library does.
constexpr std::uint64_t kTailSize = kEndSize + 65536;
// Of the end records found there, at most this many, the last ones, are read.
constexpr std::size_t kMostCandidates = 4;
constexpr std::size_t kPieceSize = 64 * 1024;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodAes = 99;
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraAes = 0x9901;
constexpr std::uint16_t kExtraUnicodePath = 0x7075;
constexpr std::uint32_t kSize32Escape = 0xffffffff;
constexpr std::uint16_t kDisk16Escape = 0xffff;

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void Fail(ZipErrorCode code, int detail = 0) { throw ZipError(code, detail); }

// One central directory entry, with the 64-bit values already taken from its extra field.
struct Entry {
  std::string name;  // as stored, NUL bytes shown as spaces (the library's names are C strings)
  std::uint16_t version_needed = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_offset = 0;
  bool aes = false;  // AES encryption (method 99; method is then the one of its extra field)
};

struct ExtraField {
  std::uint16_t id;
  Bytes data;
};

// The extra fields of a header; nullopt when they do not fill the block. Up to three zero bytes
// after the last field are padding.
std::optional<std::vector<ExtraField>> SplitExtra(Bytes extra) {
  std::vector<ExtraField> fields;
  while (!extra.empty()) {
    if (extra.size() < 4) {
      if (std::any_of(extra.begin(), extra.end(), [](std::uint8_t b) { return b != 0; })) return std::nullopt;
      break;
    }
    const std::uint16_t id = GetU16(extra.data());
    const std::size_t size = GetU16(extra.data() + 2);
    if (size > extra.size() - 4) return std::nullopt;
    fields.push_back({id, extra.subspan(4, size)});
    extra = extra.subspan(4 + size);
  }
  return fields;
}

const ExtraField* FindExtra(const std::vector<ExtraField>& fields, std::uint16_t id) {
  for (const ExtraField& field : fields)
    if (field.id == id) return &field;
  return nullptr;
}

// Replaces the 32-bit values that are escaped (all ones) by the 64-bit ones of the zip64 extra
// field, in the field's order; a central header's escaped disk number (16 bits of ones) takes
// 32 bits of the field after them, unused here. Offset and disk are null for a local header,
// which has neither. The library answers "No such file" when the field is missing for an escaped size or
// offset, and "Zip archive inconsistent" when it is shorter or longer than the escaped values
// need (it accepts some longer fields, depending on what the spare bytes hold; this reader
// refuses them all).
void ApplyZip64(const std::vector<ExtraField>& fields, std::uint64_t& uncompressed, std::uint64_t& compressed,
                std::uint64_t* offset, const std::uint16_t* disk) {
  std::vector<std::uint64_t*> escaped;
  if (uncompressed == kSize32Escape) escaped.push_back(&uncompressed);
  if (compressed == kSize32Escape) escaped.push_back(&compressed);
  if (offset && *offset == kSize32Escape) escaped.push_back(offset);
  // An escaped disk number alone does not make the library look at the field.
  if (escaped.empty()) return;
  const ExtraField* field = FindExtra(fields, kExtraZip64);
  if (!field) Fail(ZipErrorCode::NoEntry);
  const bool disk_escaped = disk && *disk == kDisk16Escape;
  if (field->data.size() != 8 * escaped.size() + (disk_escaped ? 4 : 0)) Fail(ZipErrorCode::Inconsistent);
  for (std::size_t i = 0; i < escaped.size(); ++i) *escaped[i] = GetU64(field->data.data() + 8 * i);
}

// The compression method of an AES-encrypted entry (method 99), from its extra field. The
// library refuses a missing or malformed field as inconsistent, and an unknown version, vendor
// or key strength as unsupported encryption.
std::uint16_t AesCompressionMethod(const std::vector<ExtraField>& fields) {
  const ExtraField* field = FindExtra(fields, kExtraAes);
  if (!field || field->data.size() != 7) Fail(ZipErrorCode::Inconsistent);
  const std::uint8_t* data = field->data.data();
  const std::uint16_t version = GetU16(data);
  const std::uint8_t strength = data[4];
  if ((version != 1 && version != 2) || data[2] != 'A' || data[3] != 'E' || strength < 1 || strength > 3)
    Fail(ZipErrorCode::EncryptionNotSupported);
  return GetU16(data + 5);
}

// UTF-8 as the library checks it: lead bytes announce one to three continuation bytes, which
// must follow (overlong forms, surrogates and values above U+10FFFF pass); control characters
// other than tab, line feed and carriage return do not.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i++]);
    std::size_t continuation = 0;
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      continuation = 1;
    } else if ((c & 0xf0) == 0xe0) {
      continuation = 2;
    } else if ((c & 0xf8) == 0xf0) {
      continuation = 3;
    } else {
      return false;
    }
    if (text.size() - i < continuation) return false;
    for (std::size_t k = 0; k < continuation; ++k)
      if ((static_cast<unsigned char>(text[i++]) & 0xc0) != 0x80) return false;
  }
  return true;
}

std::string_view TextOf(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The name the library reports, also as "raw" name: the stored bytes with NUL bytes shown as
// spaces, unless a Unicode path field (version 1, made for exactly these bytes, well-formed and
// not empty) gives another.
std::string NameOf(Bytes raw, const std::vector<ExtraField>& fields) {
  if (const ExtraField* unicode = FindExtra(fields, kExtraUnicodePath)) {
    const Bytes data = unicode->data;
    if (data.size() > 5 && data[0] == 1 &&
        GetU32(data.data() + 1) == static_cast<std::uint32_t>(crc32(0, raw.data(), static_cast<uInt>(raw.size())))) {
      const std::string_view name = TextOf(data.subspan(5));
      if (IsUtf8(name)) return std::string(name);
    }
  }
  std::string name(raw.begin(), raw.end());
  std::replace(name.begin(), name.end(), '\0', ' ');
  return name;
}

// The archive file with its size, read at offsets. A failed read is the library's Read error
// with the system's reason.
class ArchiveFile {
 public:
  ArchiveFile(NativeFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t size() const { return size_; }

  // Fills as much of buffer as the file holds at offset; fewer bytes only at the end.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (offset >= size_) return 0;
    std::error_code error;
    const std::size_t got = file_.ReadAt(offset, buffer, error);
    if (error) Fail(ZipErrorCode::Read, error.value());
    return got;
  }

  // The bytes [offset, offset + size), which the caller has checked to lie in the file.
  std::vector<std::uint8_t> Slice(std::uint64_t offset, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    if (ReadAt(offset, bytes) != size) Fail(ZipErrorCode::Read, EIO);
    return bytes;
  }

 private:
  NativeFile file_;
  const std::uint64_t size_;
};

// --- reading the directory ----------------------------------------------------------------------

// The central directory entry at the front of block; advances block past it.
Entry ParseCentralEntry(Bytes& block) {
  if (block.empty()) Fail(ZipErrorCode::Inconsistent);
  if (block.size() < kCentralSize || GetU32(block.data()) != kCentralSignature) Fail(ZipErrorCode::NotZip);
  const std::uint8_t* h = block.data();
  const std::size_t name_length = GetU16(h + 28);
  const std::size_t extra_length = GetU16(h + 30);
  const std::size_t comment_length = GetU16(h + 32);
  if (block.size() - kCentralSize < name_length + extra_length + comment_length) Fail(ZipErrorCode::Inconsistent);

  Entry entry;
  entry.version_needed = GetU16(h + 6);
  entry.flags = GetU16(h + 8);
  entry.method = GetU16(h + 10);
  entry.time = GetU16(h + 12);
  entry.date = GetU16(h + 14);
  entry.crc = GetU32(h + 16);
  entry.compressed_size = GetU32(h + 20);
  entry.uncompressed_size = GetU32(h + 24);
  entry.local_offset = GetU32(h + 42);
  const Bytes raw_name = block.subspan(kCentralSize, name_length);
  const Bytes extra = block.subspan(kCentralSize + name_length, extra_length);
  const Bytes comment = block.subspan(kCentralSize + name_length + extra_length, comment_length);
  block = block.subspan(kCentralSize + name_length + extra_length + comment_length);

  const std::optional<std::vector<ExtraField>> fields = SplitExtra(extra);
  if (!fields) Fail(ZipErrorCode::Inconsistent);
  // Names and comments marked as UTF-8 must be; NUL bytes of a name count as spaces here too.
  if ((entry.flags & kFlagUtf8) && (!IsUtf8(NameOf(raw_name, {})) || !IsUtf8(TextOf(comment))))
    Fail(ZipErrorCode::Inconsistent);
  entry.name = NameOf(raw_name, *fields);
  const std::uint16_t disk = GetU16(h + 34);
  ApplyZip64(*fields, entry.uncompressed_size, entry.compressed_size, &entry.local_offset, &disk);
  // An offset that no file position can hold fails as the library's seek does.
  if (entry.local_offset > static_cast<std::uint64_t>(INT64_MAX)) Fail(ZipErrorCode::Seek, EFBIG);
  if (entry.method == kMethodAes) {
    entry.method = AesCompressionMethod(*fields);
    entry.aes = true;
  }
  return entry;
}

struct Directory {
  std::vector<Entry> entries;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The consistency check of one entry's local header: it must exist and agree with the central
// entry.
void CheckLocalHeader(ArchiveFile& file, const Entry& entry) {
  if (entry.local_offset > file.size() || file.size() - entry.local_offset < kLocalSize) Fail(ZipErrorCode::NotZip);
  const std::vector<std::uint8_t> header = file.Slice(entry.local_offset, kLocalSize);
  const std::uint8_t* h = header.data();
  if (GetU32(h) != kLocalSignature) Fail(ZipErrorCode::NotZip);
  const std::size_t name_length = GetU16(h + 26);
  const std::size_t extra_length = GetU16(h + 28);
  const std::uint64_t variable_offset = entry.local_offset + kLocalSize;
  if (file.size() - variable_offset < name_length + extra_length) Fail(ZipErrorCode::EndOfFile);
  const std::vector<std::uint8_t> variable = file.Slice(variable_offset, name_length + extra_length);
  const Bytes raw_name(variable.data(), name_length);
  const std::optional<std::vector<ExtraField>> fields = SplitExtra(Bytes(variable).subspan(name_length));
  if (!fields) Fail(ZipErrorCode::Inconsistent);

  const std::uint16_t flags = GetU16(h + 6);
  if ((flags & kFlagUtf8) && !IsUtf8(NameOf(raw_name, {}))) Fail(ZipErrorCode::Inconsistent);
  std::uint32_t crc = GetU32(h + 14);
  std::uint64_t compressed = GetU32(h + 18);
  std::uint64_t uncompressed = GetU32(h + 22);
  ApplyZip64(*fields, uncompressed, compressed, nullptr, nullptr);
  const bool sizes_follow = (flags & kFlagDataDescriptor) && crc == 0 && compressed == 0 && uncompressed == 0;
  std::uint16_t method = GetU16(h + 8);
  if (method == kMethodAes) method = AesCompressionMethod(*fields);
  if (GetU16(h + 4) > entry.version_needed || method != entry.method || GetU16(h + 10) != entry.time ||
      GetU16(h + 12) != entry.date || NameOf(raw_name, *fields) != entry.name ||
      (!sizes_follow && (crc != entry.crc || compressed != entry.compressed_size ||
                         uncompressed != entry.uncompressed_size)))
    Fail(ZipErrorCode::Inconsistent);
}

// The consistency check of every entry of a directory, reckoned as the library does: the lowest
// local offset so far and the furthest end of data so far must lie before the central directory,
// where an entry's data end is its offset, a local header's length taken from the central name
// without extra fields, and its compressed size, added modulo 2^64 as there (a size that wraps
// passes, and its local header then decides). Returns that furthest end, by which the library
// ranks candidate directories.
std::uint64_t CheckConsistency(ArchiveFile& file, const Directory& directory) {
  if (directory.entries.empty()) return 0;
  std::uint64_t lowest = directory.entries.front().local_offset;
  std::uint64_t furthest = lowest;
  for (const Entry& entry : directory.entries) {
    lowest = std::min(lowest, entry.local_offset);
    if (lowest > directory.offset) Fail(ZipErrorCode::NotZip);
    furthest = std::max(furthest, entry.local_offset + kLocalSize + entry.name.size() + entry.compressed_size);
    if (furthest > directory.offset) Fail(ZipErrorCode::NotZip);
    CheckLocalHeader(file, entry);
  }
  return furthest;
}

// Where an end record places its central directory.
struct DirectoryPlace {
  std::uint64_t count_here = 0;  // entries on this disk
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;  // the directory ends by here: where the record that describes it starts
};

// The zip64 end record that a locator right before the end record at `at` names, if there is a
// locator. Its values stand for all of the end record's, escaped or not (writers escape the ones
// that do not fit, or all, or none); its own size is not used.
std::optional<DirectoryPlace> Zip64Place(ArchiveFile& file, std::uint64_t at) {
  if (at < kZip64LocatorSize) return std::nullopt;
  const std::uint64_t locator_offset = at - kZip64LocatorSize;
  const std::vector<std::uint8_t> locator = file.Slice(locator_offset, kZip64LocatorSize);
  if (GetU32(locator.data()) != kZip64LocatorSignature) return std::nullopt;
  // The record is found before the locator's disk is looked at, as the library does.
  const std::uint64_t record_offset = GetU64(locator.data() + 8);
  if (record_offset > static_cast<std::uint64_t>(INT64_MAX)) Fail(ZipErrorCode::Seek, EFBIG);
  if (record_offset > locator_offset || locator_offset - record_offset < kZip64EndSize)
    Fail(ZipErrorCode::Inconsistent);
  const std::vector<std::uint8_t> record = file.Slice(record_offset, kZip64EndSize);
  if (GetU32(record.data()) != kZip64EndSignature) Fail(ZipErrorCode::Inconsistent);
  const std::uint8_t* r = record.data();
  // The locator's disk field as the library reads it: this disk's and the directory's numbers in
  // 16 bits each, an escaped one (all bits set) standing for the zip64 end record's.
  const std::uint16_t this_disk = GetU16(locator.data() + 4), directory_disk = GetU16(locator.data() + 6);
  if ((this_disk == kDisk16Escape ? GetU32(r + 16) : this_disk) != 0 ||
      (directory_disk == kDisk16Escape ? GetU32(r + 20) : directory_disk) != 0)
    Fail(ZipErrorCode::MultiDisk);
  const DirectoryPlace place{GetU64(r + 24), GetU64(r + 32), GetU64(r + 40), GetU64(r + 48), record_offset};
  if (place.count_here != place.count) Fail(ZipErrorCode::MultiDisk);
  return place;
}

// The entries of the directory that the end record at `at` describes; throws why there is none.
// The consistency check asks more of the end record: its comment must end the file.
Directory ReadDirectory(ArchiveFile& file, Bytes record, std::uint64_t at, bool check_consistency) {
  std::optional<DirectoryPlace> place = Zip64Place(file, at);
  const bool zip64 = place.has_value();
  if (!zip64) {
    if (GetU16(record.data() + 4) != 0 || GetU16(record.data() + 6) != 0) Fail(ZipErrorCode::MultiDisk);
    place = DirectoryPlace{GetU16(record.data() + 8), GetU16(record.data() + 10), GetU32(record.data() + 12),
                           GetU32(record.data() + 16), at};
    if (place->count_here != place->count) Fail(ZipErrorCode::NotZip);
  }
  // An offset, or an end beyond 2^64, that no file position can hold fails as the library's
  // seek does.
  if (place->offset > static_cast<std::uint64_t>(INT64_MAX) || place->size > UINT64_MAX - place->offset)
    Fail(ZipErrorCode::Seek, EFBIG);
  if (place->offset + place->size > place->limit) Fail(ZipErrorCode::Inconsistent);
  // A zip64 directory too short for its count of fixed headers is inconsistent from the start.
  if (zip64 && place->count > place->size / kCentralSize) Fail(ZipErrorCode::Inconsistent);
  const std::uint64_t end = at + kEndSize + GetU16(record.data() + 20);
  if (end > file.size() || (check_consistency && end != file.size())) Fail(ZipErrorCode::Inconsistent);
  if (place->size > SIZE_MAX) Fail(ZipErrorCode::Memory);

  const std::vector<std::uint8_t> bytes = file.Slice(place->offset, static_cast<std::size_t>(place->size));
  Bytes block(bytes);
  Directory directory;
  directory.offset = place->offset;
  directory.size = place->size;
  directory.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(place->count, bytes.size() / kCentralSize)));
  for (std::uint64_t i = 0; i < place->count; ++i) directory.entries.push_back(ParseCentralEntry(block));
  if (!block.empty()) Fail(ZipErrorCode::Inconsistent);
  return directory;
}

// Looks for the end record in the file's tail: only the last few candidates are read, so that
// copies of the record, which the tail can hold by the thousand, cost little. Of several
// readable directories the one whose consistency check reaches furthest wins, the earlier on a
// tie (and with the check, the first is checked even when alone). When none is readable or the
// winner fails its check, the reason is the last one met. A directory is checked once, however
// many candidates name it.
std::vector<Entry> FindDirectory(ArchiveFile& file, bool check_consistency) {
  const std::uint64_t tail_offset = file.size() > kTailSize ? file.size() - kTailSize : 0;
  const std::vector<std::uint8_t> tail = file.Slice(tail_offset, static_cast<std::size_t>(file.size() - tail_offset));
  std::vector<std::size_t> candidates;
  for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0 && candidates.size() < kMostCandidates;)
    if (GetU32(tail.data() + i) == kEndSignature) candidates.push_back(i);
  std::reverse(candidates.begin(), candidates.end());

  ZipError last_error(ZipErrorCode::NotZip);
  struct Checked {
    std::uint64_t offset, size;
    std::int64_t score;  // -1: it failed with error
    std::optional<ZipError> error;
  };
  std::vector<Checked> checked;
  auto score = [&](const Directory& directory) -> std::int64_t {
    auto known = std::find_if(checked.begin(), checked.end(), [&](const Checked& c) {
      return c.offset == directory.offset && c.size == directory.size;
    });
    if (known == checked.end()) {
      Checked result{directory.offset, directory.size, -1, std::nullopt};
      try {
        result.score = static_cast<std::int64_t>(CheckConsistency(file, directory));
      } catch (const ZipError& error) {
        result.error = error;
      }
      known = checked.insert(checked.end(), std::move(result));
    }
    if (known->error) last_error = *known->error;
    return known->score;
  };
  std::optional<Directory> best;
  std::int64_t best_score = -1;
  for (const std::size_t i : candidates) {
    std::optional<Directory> candidate;
    try {
      candidate = ReadDirectory(file, Bytes(tail).subspan(i, kEndSize), tail_offset + i, check_consistency);
    } catch (const ZipError& error) {
      last_error = error;
      continue;
    }
    if (!best) {
      best = std::move(candidate);
      best_score = check_consistency ? score(*best) : 0;
      continue;
    }
    if (best_score <= 0) best_score = score(*best);
    const std::int64_t candidate_score = score(*candidate);
    if (best_score < candidate_score) {
      best = std::move(candidate);
      best_score = candidate_score;
    }
  }
  if (best_score < 0) throw last_error;
  if (check_consistency) {
    std::set<std::string_view> names;
    for (const Entry& entry : best->entries)
      if (!names.insert(entry.name).second) Fail(ZipErrorCode::Exists);
  }
  return std::move(best->entries);
}

// --- reading an entry ---------------------------------------------------------------------------

using Sink = std::function<void(std::span<const std::uint8_t>)>;

// An entry's data as it lies in the file: read piece by piece, decrypted when a cipher is given.
class DataReader {
 public:
  DataReader(ArchiveFile& file, std::uint64_t offset, std::uint64_t size, std::optional<TraditionalZipCipher> cipher)
      : file_(file), offset_(offset), left_(size), cipher_(std::move(cipher)), buffer_(kPieceSize) {}

  bool done() const { return left_ == 0; }
  // True when the file ends before the data do.
  bool cut() const { return left_ > file_.size() || offset_ > file_.size() - left_; }

  // The next piece, of at most `most` bytes; empty when the data are done. The file ending
  // before the data does is "Premature end of file".
  Bytes Next(std::uint64_t most = kPieceSize) {
    if (left_ == 0) return {};
    const std::size_t want = static_cast<std::size_t>(std::min({left_, most, std::uint64_t{buffer_.size()}}));
    const std::size_t got = file_.ReadAt(offset_, std::span<std::uint8_t>(buffer_.data(), want));
    if (got == 0) Fail(ZipErrorCode::EndOfFile);
    offset_ += got;
    left_ -= got;
    std::span<std::uint8_t> piece(buffer_.data(), got);
    if (cipher_) cipher_->Decrypt(piece);
    return piece;
  }

 private:
  ArchiveFile& file_;
  std::uint64_t offset_;
  std::uint64_t left_;
  std::optional<TraditionalZipCipher> cipher_;
  std::vector<std::uint8_t> buffer_;
};

struct InflateStream {
  z_stream stream{};
  InflateStream() {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Fail(ZipErrorCode::Memory);
  }
  ~InflateStream() { inflateEnd(&stream); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

// What an entry's reading hands to the sink, with its CRC: at most the entry's declared
// uncompressed size. The first byte beyond it fails the entry as inconsistent, however much more
// the data would make.
class Output {
 public:
  Output(std::uint64_t declared, const Sink& sink) : left_(declared), sink_(sink) {}

  // The bytes that the declared size still allows.
  std::uint64_t left() const { return left_; }
  // How many bytes the next piece needs room for to show that the data go beyond the declared
  // size: one more than are left, at most `most`.
  std::size_t Room(std::size_t most) const { return left_ < most ? static_cast<std::size_t>(left_) + 1 : most; }

  // Hands on the piece up to the declared size; fails when it goes beyond.
  void Put(Bytes piece) {
    const Bytes allowed = piece.first(static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), left_)));
    if (!allowed.empty()) {
      left_ -= allowed.size();
      crc_ = static_cast<std::uint32_t>(crc32(crc_, allowed.data(), static_cast<uInt>(allowed.size())));
      sink_(allowed);
    }
    if (allowed.size() < piece.size()) Fail(ZipErrorCode::Inconsistent);
  }

  std::uint32_t crc() const { return crc_; }

 private:
  std::uint64_t left_;
  std::uint32_t crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  const Sink& sink_;
};

// Inflates the data into output. The data may end before the stream does (the CRC then tells), and
// anything after the stream's end is not read.
void Inflate(DataReader& data, Output& output) {
  InflateStream inflate_stream;
  z_stream& z = inflate_stream.stream;
  std::vector<std::uint8_t> out(kPieceSize);
  bool output_pending = false;  // the last call filled the output: it may hold more back
  for (;;) {
    if (z.avail_in == 0 && !output_pending) {
      if (data.done()) return;
      const Bytes piece = data.Next();
      z.next_in = const_cast<Bytef*>(piece.data());
      z.avail_in = static_cast<uInt>(piece.size());
    }
    const std::size_t room = output.Room(out.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = room - z.avail_out;
    output_pending = z.avail_out == 0;
    if (produced > 0) output.Put(Bytes(out.data(), produced));
    if (result == Z_STREAM_END) return;
    if (result == Z_MEM_ERROR) Fail(ZipErrorCode::Memory);
    if (result != Z_OK && result != Z_BUF_ERROR) Fail(ZipErrorCode::Zlib, result);
  }
}

// A DOS time as the calendar reads it: seconds beyond 59 carry into the minutes, minutes beyond
// 59 into the hours, hours beyond 23 into the next day (the library takes the entry's time
// through the calendar before it compares its high byte).
std::uint16_t CalendarTime(std::uint16_t time) {
  const unsigned seconds = ((time >> 11) * 3600u + ((time >> 5) & 0x3f) * 60u + (time & 0x1f) * 2u) % 86400u;
  return static_cast<std::uint16_t>((seconds / 3600) << 11 | (seconds / 60 % 60) << 5 | (seconds % 60) / 2);
}

class ZlibZipReader final : public ZipReader {
 public:
  ZlibZipReader(ArchiveFile file, std::vector<Entry> entries) : file_(std::move(file)), entries_(std::move(entries)) {}

  std::size_t Count() const override { return entries_.size(); }

  std::string RawName(std::size_t index) const override { return At(index).name; }

  std::uint64_t Size(std::size_t index) const override { return At(index).uncompressed_size; }

  void Extract(std::size_t index, std::string_view password, const Sink& sink) const override {
    const Entry& entry = At(index);
    const bool encrypted = (entry.flags & kFlagEncrypted) || entry.aes;
    if ((entry.flags & kFlagEncrypted) && (entry.flags & kFlagStrongEncryption))
      Fail(ZipErrorCode::EncryptionNotSupported);
    if (encrypted && password.empty()) Fail(ZipErrorCode::NoPassword);
    // AES is what the library decrypts and this reader does not.
    if (entry.aes) Fail(ZipErrorCode::EncryptionNotSupported);
    // An entry without data is empty, whatever its method, CRC and local header say.
    if (entry.compressed_size == 0) return;
    if (entry.method != kMethodStored && entry.method != kMethodDeflated)
      Fail(ZipErrorCode::CompressionNotSupported);

    // Without the consistency check only the local header's two lengths are read from it, at
    // offset 26. Seeking beyond the end of the file is invalid; lengths cut by the end are an
    // early end. Data whose end lies beyond 2^64 are inconsistent, which the library finds
    // before it seeks to their start.
    constexpr std::uint64_t kLengthsOffset = 26;
    std::array<std::uint8_t, 4> lengths{};
    if (entry.local_offset + kLengthsOffset > file_.size()) Fail(ZipErrorCode::Invalid);
    if (file_.ReadAt(entry.local_offset + kLengthsOffset, lengths) != lengths.size()) Fail(ZipErrorCode::EndOfFile);
    const std::uint64_t data_offset = entry.local_offset + kLocalSize + GetU16(lengths.data()) + GetU16(lengths.data() + 2);
    if (entry.compressed_size > UINT64_MAX - data_offset) Fail(ZipErrorCode::Inconsistent);
    if (data_offset > file_.size()) Fail(ZipErrorCode::Invalid);

    std::optional<TraditionalZipCipher> cipher;
    std::uint64_t data_size = entry.compressed_size;
    if (encrypted) {
      cipher.emplace(password);
      std::array<std::uint8_t, kEncryptionHeaderSize> header{};
      if (data_size < header.size() || file_.ReadAt(data_offset, header) != header.size())
        Fail(ZipErrorCode::EndOfFile);
      cipher->Decrypt(header);
      // The last header byte repeats the CRC's or the time's high byte; either is accepted.
      const std::uint8_t check = header.back();
      if (check != (entry.crc >> 24) && check != (CalendarTime(entry.time) >> 8)) Fail(ZipErrorCode::WrongPassword);
      data_size -= header.size();
    }
    DataReader data(file_, data_offset + (encrypted ? kEncryptionHeaderSize : 0), data_size, std::move(cipher));

    Output output(entry.uncompressed_size, sink);
    if (entry.method == kMethodDeflated) {
      Inflate(data, output);
      if (output.crc() != entry.crc) Fail(ZipErrorCode::Crc);
      return;
    }
    // Stored data are read up to the declared size; more of them are an early end of the file
    // when the file does not hold them all (as the library finds first), else inconsistent.
    while (!data.done()) {
      if (output.left() == 0) Fail(data.cut() ? ZipErrorCode::EndOfFile : ZipErrorCode::Inconsistent);
      output.Put(data.Next(output.left()));
    }
    if (output.crc() != entry.crc) Fail(ZipErrorCode::Crc);
    if (output.left() != 0) Fail(ZipErrorCode::Inconsistent);
  }

 private:
  const Entry& At(std::size_t index) const {
    if (index >= entries_.size()) Fail(ZipErrorCode::Invalid);
    return entries_[index];
  }

  // Reads at offsets only, which leave the file as it was: the archive stays unchanged.
  mutable ArchiveFile file_;
  const std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<ZipReader> OpenZipReader(const std::filesystem::path& path, ZipOpenOptions options) {
  std::error_code error;
  NativeFile file = NativeFile::Open(path, NativeFile::Mode::Read, error);
  if (error == std::errc::no_such_file_or_directory) Fail(ZipErrorCode::NoEntry);
  if (error == std::errc::is_a_directory) Fail(ZipErrorCode::OperationNotSupported);
  if (error) Fail(ZipErrorCode::Open, error.value());
  const std::uint64_t size = file.Size(error);
  if (error) Fail(ZipErrorCode::Read, error.value());
  if (size < kEndSize) Fail(ZipErrorCode::NotZip);
  ArchiveFile archive(std::move(file), size);
  std::vector<Entry> entries = FindDirectory(archive, options.check_consistency);
  return std::make_unique<ZlibZipReader>(std::move(archive), std::move(entries));
}

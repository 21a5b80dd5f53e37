// The side index of an index file of the search, a map of wide strings in key order: written by
// the index tool beside "09_data\qz.od" (the full-text index) as "09_data\qz.idx", and beside
// "09_data\qzt.od" (the title index) as "09_data\qzt.idx". It holds every key of the index file
// in order, as plain text that a search scans where it lies, and, for each block of consecutive
// keys, where their pairs lie in the index file and a CRC-32 of those bytes; it is tied to the
// exact index file it was made from (its size and MD5). With it a search finds the keys that
// contain its terms (or the titles of its hits) in one small read and then reads only the blocks
// of pairs that hold those keys; without it (absent, damaged, made from another file) the search
// loads the index file whole.
//
// Layout, integers little-endian (docs/publishing.md describes it for publishers):
//   0   8 bytes  "VLQZIDX2"
//   8   u64      size of the index file in bytes
//   16  16 bytes MD5 of the index file
//   32  u32      number of pairs (keys)
//   36  u32      bytes per key unit: 1 (every key unit below U+0100, stored as its low byte) or 2
//   40  u32      keys per block
//   44  u32      units of the key text
//   48  the key text: every key in key order followed by U+0000 (which no key holds), in units
//       of the width above (UTF-16LE when 2), then zero bytes up to a multiple of 4
//   ..  the block table: per block (the last may hold fewer keys) and once more for the end, 12
//       bytes: u32 where its first key starts in the key text (in units), u32 where its first
//       pair begins in the index file, u32 the CRC-32 of the bytes of its pairs there (0 for the end)
//   end u32      CRC-32 of everything before
// The pairs of the index file follow one another in key order: pair i begins where pair i-1 ends, and
// each is a key atom and a value atom, 6 bytes of head and the UTF-16LE units each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/crypto.h"
#include "base/file_bytes.h"

inline constexpr std::string_view kFulltextSideIndexFile = "09_data\\qz.idx";
inline constexpr std::string_view kTitleSideIndexFile = "09_data\\qzt.idx";

class SideIndex {
 public:
  // Keys per block as the index tool writes them: a block of pairs is about 8 KB of qz.od on the
  // demo discs, a small read beside a seek.
  static constexpr std::uint32_t kKeysPerBlock = 32;

  // The side index of the bytes of an index file; none when they are not the record of a map of wide
  // strings in ascending key order as the index tool writes it (the only form it describes), or
  // a key holds U+0000.
  static std::optional<std::vector<std::uint8_t>> Build(std::span<const std::uint8_t> indexed,
                                                        std::uint32_t keys_per_block = kKeysPerBlock);

  // Reads side index bytes, which it keeps and searches where they lie; none, with the reason in
  // problem, when they are damaged (a wrong head or CRC, a table that does not add up) or
  // describe an index file of another size.
  static std::unique_ptr<SideIndex> Parse(FileBytes bytes, std::uint64_t indexed_size, std::string& problem);
  // The same of bytes that stay the caller's (they are copied).
  static std::unique_ptr<SideIndex> Parse(std::span<const std::uint8_t> bytes, std::uint64_t indexed_size,
                                          std::string& problem);

  SideIndex(const SideIndex&) = delete;
  SideIndex& operator=(const SideIndex&) = delete;

  std::size_t Count() const noexcept { return count_; }
  const Md5Digest& IndexedDigest() const noexcept { return indexed_digest_; }
  // The i-th key in key order.
  std::u16string Key(std::size_t i) const;

  // The index of the key that equals key (code units compared exactly), or none.
  std::optional<std::uint32_t> Find(std::u16string_view key) const;

  // The indexes, ascending, of the keys that contain the term (code units compared exactly).
  // The term holds no code unit up to U+0020, as query terms do not. None, with the reason in
  // problem, when a block of keys that it looks into does not hold its number of keys.
  std::optional<std::vector<std::uint32_t>> KeysContaining(std::u16string_view term, std::string& problem) const;

  // The number lists of the keys (ascending indexes, no repeats), read from the file indexed: the
  // blocks of pairs that hold them, blocks that lie close together in one read with the bytes
  // between them. Each block read is checked against the side index (its CRC-32, and the key
  // atom of each list read holds the key); none, with the reason in problem, when one fails or a
  // read fails. `reads` counts the reads made, when given.
  struct Lists {
    std::u16string units;               // the lists, one after another
    std::vector<std::size_t> begins;    // where the list of keys[k] begins in units; and the end
    std::u16string_view List(std::size_t k) const { return std::u16string_view(units).substr(begins[k], begins[k + 1] - begins[k]); }
  };
  // The blocks are first read one by one when the system holds them in memory already (CachedFirst;
  // reads counts only the reads that may wait for the medium).
  enum class Reading { CachedFirst, JoinedOnly };
  std::optional<Lists> ReadLists(const std::filesystem::path& indexed, std::span<const std::uint32_t> keys,
                                 std::string& problem, std::size_t* reads = nullptr,
                                 Reading reading = Reading::CachedFirst) const;

  // Blocks separated by at most this many bytes are read in one read: on a CD (3.6 MB/s, 100 ms a
  // seek) reading the bytes between costs less than a seek over them.
  static constexpr std::uint64_t kJoinGap = 360 * 1000;

 private:
  SideIndex() = default;
  std::size_t BlockCount() const noexcept { return block_count_; }
  // Of block b (b up to BlockCount(), the end): where its keys start in the key text, where its
  // pairs begin in the index file, the CRC-32 of its pairs.
  std::uint32_t BlockText(std::size_t b) const noexcept;
  std::uint32_t BlockOffset(std::size_t b) const noexcept;
  std::uint32_t BlockCheck(std::size_t b) const noexcept;
  std::size_t KeysIn(std::size_t b) const noexcept;
  char16_t Unit(std::size_t i) const noexcept { return wide_ ? wide_[i] : static_cast<unsigned char>(narrow_[i]); }
  // The unit after the end mark of the key that holds unit i, within block b's text.
  std::size_t KeyEnd(std::size_t i, std::size_t b) const noexcept;

  FileBytes bytes_;  // the file, whose key text (narrow) and block table are read where they lie
  std::uint64_t indexed_size_ = 0;
  Md5Digest indexed_digest_{};
  std::size_t count_ = 0, keys_per_block_ = 1, text_units_ = 0, block_count_ = 0;
  const char* narrow_ = nullptr;        // the key text of 1-byte units, in bytes_
  std::unique_ptr<char16_t[]> wide_;    // the key text of 2-byte units, decoded once
  const std::uint8_t* blocks_ = nullptr;  // the block table, in bytes_
};

// Whether side index bytes belong to the bytes of an index file: empty when they are exactly the side
// index that the index tool makes of that file, else the reason (for the publisher's check).
std::string SideIndexMismatch(std::span<const std::uint8_t> indexed, std::span<const std::uint8_t> side_index);

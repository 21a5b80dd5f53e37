// The side index of the full-text index: "09_data\qz.idx", written beside "09_data\qz.od" by the
// index tool. It holds every key of qz.od in order and, for each, where its number list lies in
// qz.od, tied to the exact qz.od it was made from (its size and MD5). With it a search finds the
// keys that contain its terms in one small read and then reads only the number lists of those
// keys; without it (absent, damaged, made from another qz.od) the search loads qz.od whole.
//
// Layout, integers little-endian (docs/publishing.md describes it for publishers):
//   0   8 bytes  "VLQZIDX1"
//   8   u64      size of qz.od in bytes
//   16  16 bytes MD5 of qz.od
//   32  u32      number of pairs
//   36  u32      offset in qz.od of the first pair's key atom
//   40  u32      bytes per key unit: 1 (every key unit below U+0100, stored as its low byte) or 2
//   44  u32      length of the pair table in bytes
//   48  u32      units of all keys, each counted with one more for its end
//   52  the pair table, one entry per pair in key order: varint length of the prefix shared
//       with the previous key (in units), varint length of the rest, the rest's units, varint
//       length of the value in UTF-16 units, u32: the CRC-32 of the value's UTF-16LE bytes
//   end u32      CRC-32 of everything before
// (A varint is 7 bits a byte, lowest first, the top bit set on every byte but the last.) Pair i
// of qz.od begins where pair i-1 ends; each pair is a key atom and a value atom, 6 bytes of head
// and the UTF-16LE units each.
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

inline constexpr std::string_view kFulltextSideIndexFile = "09_data\\qz.idx";

class FulltextSideIndex {
 public:
  // The side index of the bytes of a qz.od; none when they are not the record of a map of wide
  // strings in ascending key order as the index tool writes it (the only form it describes).
  static std::optional<std::vector<std::uint8_t>> Build(std::span<const std::uint8_t> qz_od);

  // Reads side index bytes; none, with the reason in problem, when they are damaged (a wrong
  // head or CRC, a table that does not add up) or describe a qz.od of another size.
  static std::unique_ptr<FulltextSideIndex> Parse(std::span<const std::uint8_t> bytes, std::uint64_t qz_od_size,
                                                  std::string& problem);

  FulltextSideIndex(const FulltextSideIndex&) = delete;
  FulltextSideIndex& operator=(const FulltextSideIndex&) = delete;

  std::size_t Count() const noexcept { return count_; }
  const Md5Digest& QzOdDigest() const noexcept { return qz_digest_; }
  // The i-th key in key order.
  std::u16string Key(std::size_t i) const;

  // The indexes, ascending, of the keys that contain the term (code units compared exactly).
  // The term holds no code unit up to U+0020, as query terms do not.
  std::vector<std::uint32_t> KeysContaining(std::u16string_view term) const;

  // The number lists of the keys (ascending indexes, no repeats), read from the file qz_od in
  // few reads: lists that lie close together are read with the bytes between them. Each pair
  // read is checked against the side index (the key atom holds the key, the value atom has the
  // length and CRC-32 recorded); none, with the reason in problem, when one fails or a read
  // fails. `reads` counts the reads made, when given.
  struct Lists {
    std::u16string units;               // the lists, one after another
    std::vector<std::size_t> begins;    // where the list of keys[k] begins in units; and the end
    std::u16string_view List(std::size_t k) const { return std::u16string_view(units).substr(begins[k], begins[k + 1] - begins[k]); }
  };
  std::optional<Lists> ReadLists(const std::filesystem::path& qz_od, std::span<const std::uint32_t> keys,
                                 std::string& problem, std::size_t* reads = nullptr) const;

  // Lists separated by at most this many bytes are read in one read: on a CD (3.6 MB/s, 100 ms a
  // seek) reading the bytes between costs less than a seek over them.
  static constexpr std::uint64_t kJoinGap = 360 * 1000;

 private:
  struct Pair {
    std::uint32_t offset;      // of the key atom in qz.od
    std::uint32_t key_units;
    std::uint32_t value_units;
    std::uint32_t check;  // CRC-32 of the value's bytes
  };
  FulltextSideIndex() = default;
  std::uint64_t qz_size_ = 0;
  Md5Digest qz_digest_{};
  unsigned width_ = 1;
  // Every key followed by U+0000 (which no term holds), in units of width_ bytes: key_units_ of
  // them in narrow_keys_ or wide_keys_.
  std::unique_ptr<char[]> narrow_keys_;
  std::unique_ptr<char16_t[]> wide_keys_;
  std::size_t key_units_ = 0;
  std::size_t count_ = 0;
  std::unique_ptr<std::uint32_t[]> starts_;  // where each key starts in the key text, and the end
  std::unique_ptr<Pair[]> pairs_;
};

// Whether side index bytes belong to the bytes of a qz.od: empty when they are exactly the side
// index that the index tool makes of that qz.od, else the reason (for the publisher's check).
std::string SideIndexMismatch(std::span<const std::uint8_t> qz_od, std::span<const std::uint8_t> side_index);

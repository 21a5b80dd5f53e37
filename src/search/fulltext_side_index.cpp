/*
 * Builds, parses and queries a compact companion to qz.od, so that keys can be searched in memory
 * and only the values needed are read from the big file. Build turns the bytes of qz.od into the
 * side index, and Parse checks such bytes and expands them into one key text plus a table of pair
 * positions. KeysContaining scans that text and gives key numbers, which ReadLists takes to fetch
 * the values from qz.od. Each pair fetched is compared with what was recorded, so a stale side
 * index ends in a problem text instead of wrong lists. SideIndexMismatch builds the index anew to
 * explain how a given one differs.
 */
#include "search/fulltext_side_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/drive_share.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"
#include "objstream/wide_map_record.h"
#include "search/wide_string_map.h"

namespace {

constexpr char kMagic[8] = {'V', 'L', 'Q', 'Z', 'I', 'D', 'X', '1'};
// Magic 8 bytes, size of qz.od 8, MD5 digest 16, then five 32-bit fields: pair count, offset of
// the first pair, key width, table length, key text units. 8 + 8 + 16 + 20 = 52; Build writes and
// Parse reads at these positions.
constexpr std::size_t kHead = 52;
constexpr std::size_t kTrailer = 4;
// What precedes the text of a string in qz.od: the tag byte, a zero byte and the 32-bit length in
// bytes.
constexpr std::size_t kAtomHead = 6;
constexpr std::uint8_t kWideStringTag = 15;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Seven bits a byte, lowest first, with the high bit set on all but the last byte: 300 becomes AC
// 02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint32_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// Reads a varint of at most 32 bits; false when it runs past the end or is longer.
bool GetVarint(const std::uint8_t*& at, const std::uint8_t* end, std::uint32_t& value) {
  // Values below 128 take a single byte and skip the loop.
  if (at != end && *at < 0x80) {
    value = *at++;
    return true;
  }
  value = 0;
  for (unsigned shift = 0; shift < 35; shift += 7) {
    if (at == end) return false;
    const std::uint8_t byte = *at++;
    // The fifth byte has room for four bits only (28 + 4 = 32); the same test refuses a
    // continuation bit there.
    if (shift == 28 && byte > 0x0F) return false;
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

char16_t UnitAt(std::span<const std::uint8_t> utf16le, std::size_t i) {
  return static_cast<char16_t>(byte_order::GetU16(utf16le.data() + 2 * i));
}

// The check of a value: the CRC-32 of its UTF-16LE bytes.
std::uint32_t ValueCheck(const std::uint8_t* bytes, std::size_t size) { return Crc32({bytes, size}); }

// Compares unit by unit, since a plain byte comparison would go wrong on little-endian text:
// U+0100 is stored as 00 01 and would sort before "a", stored as 61 00. When one text is the
// beginning of the other, the shorter is less.
bool LessUtf16Le(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t n = std::min(a.size(), b.size()) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = UnitAt(a, i), y = UnitAt(b, i);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

// Gives none when qz.od is not a wide-string map record, does not fit 32-bit offsets, or has keys
// that are not strictly ascending, so a repeated key is refused too. Each table entry holds the
// key as a prefix shared with the key before it plus the rest, then the value's length and its
// check; the pairs collected on the way are views into qz_od, not copies.
std::optional<std::vector<std::uint8_t>> FulltextSideIndex::Build(std::span<const std::uint8_t> qz_od) {
  const std::optional<WideMapPairs> record = WideMapRecordPairs(qz_od);
  if (!record || qz_od.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  struct Found {
    std::span<const std::uint8_t> key, value;
  };
  std::vector<Found> pairs;
  // A pair takes at least its two 6-byte string heads, so a damaged count cannot reserve more than
  // the file could hold.
  pairs.reserve(std::min(record->count, qz_od.size() / 12));
  bool ascending = true, narrow = true;
  std::size_t offset = record->offset;
  const bool complete = ReadWideMapPairs(qz_od, offset, record->count, [&](auto key, auto value) {
    if (!pairs.empty() && !LessUtf16Le(pairs.back().key, key)) ascending = false;
    // The odd bytes are the high halves of the units; one that is not zero makes the whole table
    // two bytes a unit.
    for (std::size_t i = 1; i < key.size(); i += 2) narrow = narrow && key[i] == 0;
    pairs.push_back({key, value});
    return ascending;
  });
  if (!complete || !ascending) return std::nullopt;

  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutU64(out, qz_od.size());
  const Md5Digest digest = Md5::Of(std::string_view(reinterpret_cast<const char*>(qz_od.data()), qz_od.size()));
  out.insert(out.end(), digest.begin(), digest.end());
  PutU32(out, static_cast<std::uint32_t>(pairs.size()));
  PutU32(out, static_cast<std::uint32_t>(record->offset));
  PutU32(out, narrow ? 1 : 2);
  // The table length is known only after the entries are written; a zero holds its place until
  // then.
  const std::size_t table_length_at = out.size();
  PutU32(out, 0);
  std::uint64_t text_units = 0;
  // One unit more per key for the end mark that Parse puts behind it.
  for (const Found& pair : pairs) text_units += pair.key.size() / 2 + 1;
  if (text_units > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  PutU32(out, static_cast<std::uint32_t>(text_units));
  std::span<const std::uint8_t> previous;
  for (const Found& pair : pairs) {
    const std::size_t units = pair.key.size() / 2;
    std::size_t shared = 0;
    // After "ABC" the key "ABD" is written as shared 2, rest 1 and the single unit "D"; the first
    // key shares nothing.
    while (shared < units && 2 * shared < previous.size() && UnitAt(pair.key, shared) == UnitAt(previous, shared))
      ++shared;
    PutVarint(out, static_cast<std::uint32_t>(shared));
    PutVarint(out, static_cast<std::uint32_t>(units - shared));
    for (std::size_t i = shared; i < units; ++i) {
      out.push_back(pair.key[2 * i]);
      if (!narrow) out.push_back(pair.key[2 * i + 1]);
    }
    PutVarint(out, static_cast<std::uint32_t>(pair.value.size() / 2));
    PutU32(out, ValueCheck(pair.value.data(), pair.value.size()));
    previous = pair.key;
  }
  // Must come before the checksum, which covers the head as well. The length counts the entries
  // alone, without head and trailer.
  byte_order::PutU32(out.data() + table_length_at, static_cast<std::uint32_t>(out.size() - kHead));
  PutU32(out, Crc32(out));
  return out;
}

// Checks everything before it is relied on: checksum and head first, then each entry against the
// bytes left, the key text size and the end of qz.od. Gives null with the reason in problem on
// failure. Only the size of qz.od is compared here; the digest is stored for QzOdDigest.
std::unique_ptr<FulltextSideIndex> FulltextSideIndex::Parse(std::span<const std::uint8_t> bytes,
                                                            std::uint64_t qz_od_size, std::string& problem) {
  auto fail = [&](const char* reason) {
    problem = reason;
    return nullptr;
  };
  if (bytes.size() < kHead + kTrailer || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail("not a side index");
  if (Crc32(bytes.first(bytes.size() - kTrailer)) != byte_order::GetU32(bytes.data() + bytes.size() - kTrailer))
    return fail("damaged");
  std::unique_ptr<FulltextSideIndex> index(new FulltextSideIndex());
  index->qz_size_ = byte_order::GetU64(bytes.data() + 8);
  if (index->qz_size_ != qz_od_size) return fail("made from a qz.od of another size");
  if (qz_od_size > std::numeric_limits<std::uint32_t>::max()) return fail("qz.od too large");
  std::memcpy(index->qz_digest_.data(), bytes.data() + 16, 16);
  const std::uint32_t count = byte_order::GetU32(bytes.data() + 32);
  // Kept in 64 bits so that adding the lengths of a pair cannot wrap before it is compared with
  // the size of qz.od.
  std::uint64_t offset = byte_order::GetU32(bytes.data() + 36);
  const unsigned width = index->width_ = byte_order::GetU32(bytes.data() + 40);
  if (width != 1 && width != 2) return fail("unknown key width");
  if (byte_order::GetU32(bytes.data() + 44) != bytes.size() - kHead - kTrailer) return fail("wrong table length");
  const std::uint32_t text_units = byte_order::GetU32(bytes.data() + 48);

  const std::uint8_t* at = bytes.data() + kHead;
  const std::uint8_t* const end = bytes.data() + bytes.size() - kTrailer;
  // Every entry takes at least 7 bytes, and a key at least its end mark in the text.
  if (count > static_cast<std::size_t>(end - at) / 7 || count > text_units) return fail("wrong pair count");
  // Each key stands in qz.od in two bytes a unit.
  if (text_units > qz_od_size / 2 + count) return fail("wrong key text length");
  // Filled, not cleared: every unit and entry is written below before it is read.
  char* narrow_keys = nullptr;
  char16_t* wide_keys = nullptr;
  if (width == 1) narrow_keys = (index->narrow_keys_ = std::make_unique_for_overwrite<char[]>(text_units)).get();
  else wide_keys = (index->wide_keys_ = std::make_unique_for_overwrite<char16_t[]>(text_units)).get();
  index->key_units_ = text_units;
  index->count_ = count;
  std::uint32_t* const starts = (index->starts_ = std::make_unique_for_overwrite<std::uint32_t[]>(count + 1)).get();
  Pair* const pairs = (index->pairs_ = std::make_unique_for_overwrite<Pair[]>(count)).get();
  std::size_t previous_begin = 0, previous_units = 0, text_size = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t shared = 0, rest = 0, value_units = 0;
    if (!GetVarint(at, end, shared) || !GetVarint(at, end, rest)) return fail("table cut short");
    // previous_units starts at 0, so a first key that claims a shared prefix is refused as well.
    if (shared > previous_units) return fail("wrong shared prefix");
    if (rest > static_cast<std::size_t>(end - at) / width) return fail("table cut short");
    const std::size_t begin = text_size;
    // Added in 64 bits, as shared + rest could wrap in 32. The subtraction cannot go below zero,
    // because this test has kept text_size within text_units for every earlier key.
    if (std::uint64_t{shared} + rest + 1 > text_units - begin) return fail("wrong key text length");
    starts[i] = static_cast<std::uint32_t>(begin);
    if (narrow_keys) {
      // The prefix comes from the key before, already expanded in the same buffer.
      std::memmove(narrow_keys + begin, narrow_keys + previous_begin, shared);
      std::memcpy(narrow_keys + begin + shared, at, rest);
      narrow_keys[begin + shared + rest] = '\0';
    } else {
      std::memmove(wide_keys + begin, wide_keys + previous_begin, shared * sizeof(char16_t));
      for (std::uint32_t u = 0; u < rest; ++u)
        wide_keys[begin + shared + u] = static_cast<char16_t>(byte_order::GetU16(at + 2 * u));
      wide_keys[begin + shared + rest] = u'\0';
    }
    text_size = begin + shared + rest + 1;
    at += static_cast<std::size_t>(rest) * width;
    if (!GetVarint(at, end, value_units) || end - at < 4) return fail("table cut short");
    pairs[i] = Pair{static_cast<std::uint32_t>(offset), shared + rest, value_units, byte_order::GetU32(at)};
    at += 4;
    // Pairs lie back to back in qz.od, so positions are summed up instead of stored: a 3-unit key
    // with a 4-unit value takes 12 + 6 + 8 = 26 bytes, and a pair at 100 is followed by one at
    // 126.
    offset += 2 * kAtomHead + 2 * std::uint64_t{shared + rest} + 2 * std::uint64_t{value_units};
    if (offset > qz_od_size) return fail("pairs beyond the end of qz.od");
    previous_begin = begin;
    previous_units = shared + rest;
  }
  if (at != end) return fail("wrong table length");
  // A shorter text would leave units at the end of the buffer unwritten.
  if (text_size != text_units) return fail("wrong key text length");
  // An extra start behind the last key, so that starts_[i + 1] is valid for every key.
  starts[count] = static_cast<std::uint32_t>(text_size);
  return index;
}

std::u16string FulltextSideIndex::Key(std::size_t i) const {
  // The next key's start less one leaves out the end mark.
  const std::size_t begin = starts_[i], end = starts_[i + 1] - 1;
  if (width_ == 2) return std::u16string(wide_keys_.get() + begin, end - begin);
  std::u16string key(end - begin, u'\0');
  // Through unsigned char, or a unit such as 0xC4 could be sign-extended to 0xFFC4.
  for (std::size_t u = 0; u < key.size(); ++u) key[u] = static_cast<unsigned char>(narrow_keys_[begin + u]);
  return key;
}

// Runs the search over the text of all keys at once instead of key by key, and maps each hit
// position back to its key. The key numbers come out ascending and without repeats, the order
// ReadLists needs.
std::vector<std::uint32_t> FulltextSideIndex::KeysContaining(std::u16string_view term) const {
  std::vector<std::uint32_t> found;
  auto scan = [&](const auto* text, std::size_t limit, const auto& searcher) {
    std::size_t key = 0;
    for (std::size_t pos = 0; (pos = searcher.Find(text, pos, limit)) != std::u16string_view::npos;) {
      // The last start not beyond pos is the key that holds it: with starts 0, 4, 9 a hit at 5
      // belongs to key 1. Hits only move forward, so the search begins behind the key found last.
      key = static_cast<std::size_t>(std::upper_bound(starts_.get() + key + 1, starts_.get() + count_ + 1, pos) - starts_.get()) - 1;
      found.push_back(static_cast<std::uint32_t>(key));
      // Goes on at the next key, so a key holding the term twice is reported once.
      pos = starts_[key + 1];
    }
  };
  if (width_ == 2) {
    scan(wide_keys_.get(), key_units_, TermSearcher<char16_t>(term));
    return found;
  }
  // Narrow keys hold no such unit, and cutting it to a byte would give false hits: U+0141 would be
  // sought as "A".
  if (std::any_of(term.begin(), term.end(), [](char16_t c) { return c >= 0x100; })) return found;
  std::string narrow(term.size(), '\0');
  for (std::size_t i = 0; i < term.size(); ++i) narrow[i] = static_cast<char>(static_cast<unsigned char>(term[i]));
  scan(narrow_keys_.get(), key_units_, TermSearcher<char>(narrow));
  return found;
}

// Expects keys in ascending order, as offsets are taken relative to the first pair of each read.
// The lists come back in the order of keys, so a list is found by its place in keys, not by its
// key number. On failure nothing of what was already read is returned.
std::optional<FulltextSideIndex::Lists> FulltextSideIndex::ReadLists(const std::filesystem::path& qz_od,
                                                                     std::span<const std::uint32_t> keys,
                                                                     std::string& problem, std::size_t* reads) const {
  Lists lists;
  lists.begins.reserve(keys.size() + 1);
  if (reads) *reads = 0;
  auto pair_end = [&](std::uint32_t k) {
    const Pair& p = pairs_[k];
    return p.offset + 2 * kAtomHead + 2 * std::uint64_t{p.key_units} + 2 * std::uint64_t{p.value_units};
  };
  const ForegroundRead foreground;
  try {
    NativeFile file;
    std::vector<std::uint8_t> buffer;
    for (std::size_t first = 0; first < keys.size();) {
      // The keys whose pairs one read brings in.
      std::size_t last = first;
      std::uint64_t region_end = pair_end(keys[first]);
      // A pair that begins at most kJoinGap bytes behind the region joins it, and the bytes
      // between are read and ignored.
      while (last + 1 < keys.size() && pairs_[keys[last + 1]].offset <= region_end + kJoinGap)
        region_end = pair_end(keys[++last]);
      const std::uint64_t region_begin = pairs_[keys[first]].offset;
      // Opened at the first region, so an empty key list does not touch the file; the size is
      // compared once, before any read.
      if (!file.IsOpen()) {
        file = OpenRegularFile(qz_od);
        if (FileSize(file, qz_od) != qz_size_) {
          problem = "qz.od has changed size";
          return std::nullopt;
        }
      }
      buffer.resize(static_cast<std::size_t>(region_end - region_begin));
      ReadExactlyAt(file, qz_od, region_begin, buffer);
      if (reads) ++*reads;
      for (std::size_t k = first; k <= last; ++k) {
        const Pair& p = pairs_[keys[k]];
        const std::uint8_t* at = buffer.data() + (p.offset - region_begin);
        // Lengths come from the side index, not from the bytes read, so the comparisons below stay
        // inside the buffer even when qz.od holds something else. Doubling cannot overflow, as
        // Parse kept each pair within a 32-bit file size.
        const std::uint32_t key_bytes = 2 * p.key_units, value_bytes = 2 * p.value_units;
        const std::size_t key_begin = starts_[keys[k]];
        bool same = at[0] == kWideStringTag && at[1] == 0 && byte_order::GetU32(at + 2) == key_bytes;
        for (std::uint32_t u = 0; same && u < p.key_units; ++u) {
          const char16_t unit = width_ == 2 ? wide_keys_[key_begin + u] : static_cast<unsigned char>(narrow_keys_[key_begin + u]);
          same = byte_order::GetU16(at + kAtomHead + 2 * u) == unit;
        }
        const std::uint8_t* value = at + kAtomHead + key_bytes;
        same = same && value[0] == kWideStringTag && value[1] == 0 && byte_order::GetU32(value + 2) == value_bytes;
        // Key and lengths can agree while the value text differs; the CRC catches that.
        same = same && ValueCheck(value + kAtomHead, value_bytes) == p.check;
        if (!same) {
          problem = "the pair of key " + std::to_string(keys[k]) + " in qz.od is not the one recorded";
          return std::nullopt;
        }
        lists.begins.push_back(lists.units.size());
        const std::size_t size = lists.units.size();
        lists.units.resize(size + p.value_units);
        for (std::uint32_t u = 0; u < p.value_units; ++u)
          lists.units[size + u] = static_cast<char16_t>(byte_order::GetU16(value + kAtomHead + 2 * u));
      }
      first = last + 1;
    }
  } catch (const std::exception& e) {
    problem = e.what();
    return std::nullopt;
  }
  // Closes the last list: begins has one entry more than keys, and list k runs from begins[k] to
  // begins[k + 1].
  lists.begins.push_back(lists.units.size());
  return lists;
}

// Empty when side_index is byte for byte what Build makes from qz_od. Otherwise the causes are
// told apart in turn: qz.od cannot be indexed, Parse refuses the side index, the digest is of
// another qz.od of the same size, or the entries themselves differ.
std::string SideIndexMismatch(std::span<const std::uint8_t> qz_od, std::span<const std::uint8_t> side_index) {
  const std::optional<std::vector<std::uint8_t>> expected = FulltextSideIndex::Build(qz_od);
  if (!expected) return "qz.od is not a map of wide strings in ascending key order";
  if (std::equal(expected->begin(), expected->end(), side_index.begin(), side_index.end())) return {};
  std::string problem;
  const std::unique_ptr<FulltextSideIndex> parsed = FulltextSideIndex::Parse(side_index, qz_od.size(), problem);
  if (!parsed) return problem;
  const Md5Digest digest = Md5::Of(std::string_view(reinterpret_cast<const char*>(qz_od.data()), qz_od.size()));
  if (parsed->QzOdDigest() != digest) return "made from another qz.od";
  return "does not describe the pairs of qz.od";
}

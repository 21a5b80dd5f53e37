/*
 * Makes, checks and searches a compact companion to an index file, so that a search can find keys
 * in memory and read only the blocks it needs. Build writes a head, the text of all keys, a table
 * of blocks and a CRC-32; Parse accepts such bytes only when their sizes add up. KeysContaining
 * and Find turn text into key numbers, and ReadLists turns key numbers into number lists, checking
 * each block against its recorded CRC-32. Block b runs from table entry b to entry b + 1, so the
 * table has one entry more than there are blocks.
 */
#include "search/side_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/drive_share.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"
#include "base/read_buffer.h"
#include "objstream/wide_map_record.h"
#include "search/wide_string_map.h"

namespace {

constexpr char kMagic[8] = {'V', 'L', 'Q', 'Z', 'I', 'D', 'X', '2'};
constexpr std::size_t kHead = 48;
// Three 32-bit numbers: where the block's keys start in the key text, where its pairs start in the
// index file, and the CRC-32 of those pairs' bytes.
constexpr std::size_t kBlockEntry = 12;
constexpr std::size_t kTrailer = 4;
constexpr std::size_t kAtomHead = 6;
constexpr std::size_t kPairHeads = 2 * kAtomHead;
constexpr std::uint8_t kWideStringTag = 15;
// Keys per block that a side index may declare: enough for any layout, few enough that a block's
// keys are walked quickly.
constexpr std::uint32_t kMostKeysPerBlock = 1 << 16;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

char16_t UnitAt(std::span<const std::uint8_t> utf16le, std::size_t i) {
  return static_cast<char16_t>(byte_order::GetU16(utf16le.data() + 2 * i));
}

// Compares units, not bytes: stored little-endian, U+00FF is FF 00 and U+0100 is 00 01, so a byte
// comparison would put them the wrong way round. A key that is a prefix of another comes first.
// Both spans must hold whole units.
bool LessUtf16Le(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t n = std::min(a.size(), b.size()) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = UnitAt(a, i), y = UnitAt(b, i);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::uint64_t Padded(std::uint64_t bytes) { return (bytes + 3) / 4 * 4; }

// A wide-string atom at `at` within [at, end): its units' bytes, or none.
std::optional<std::span<const std::uint8_t>> WideAtom(const std::uint8_t*& at, const std::uint8_t* end) {
  if (end - at < static_cast<std::ptrdiff_t>(kAtomHead) || at[0] != kWideStringTag || at[1] != 0) return std::nullopt;
  const std::uint32_t n = byte_order::GetU32(at + 2);
  // n counts bytes, so an odd one cannot be whole units. The head is subtracted from what is left
  // instead of added to n, so a huge n cannot overflow the comparison. at moves only after these
  // checks, so a refused atom leaves it where it was.
  if ((n & 1) != 0 || static_cast<std::size_t>(end - at) - kAtomHead < n) return std::nullopt;
  const std::span<const std::uint8_t> units(at + kAtomHead, n);
  at += kAtomHead + n;
  return units;
}

}  // namespace

// Works in two passes, because the head needs the key width and the length of the text before the
// first key is written. For example, keys ab, c and d with 2 keys per block give a text of 3 + 2 +
// 2 = 7 units, one byte each, padded to 8 bytes; block 0 starts at unit 0, block 1 at unit 5, and
// the closing entry holds 7.
std::optional<std::vector<std::uint8_t>> SideIndex::Build(std::span<const std::uint8_t> indexed,
                                                          std::uint32_t keys_per_block) {
  const std::optional<WideMapPairs> record = WideMapRecordPairs(indexed);
  if (!record || indexed.size() > std::numeric_limits<std::uint32_t>::max() || keys_per_block == 0 ||
      keys_per_block > kMostKeysPerBlock)
    return std::nullopt;
  struct Found {
    std::span<const std::uint8_t> key;
    std::size_t offset;  // of the pair in the index file
  };
  std::vector<Found> pairs;
  pairs.reserve(std::min(record->count, indexed.size() / 12));
  bool usable = true, narrow = true;
  std::size_t offset = record->offset;
  const bool complete = ReadWideMapPairs(indexed, offset, record->count, [&](auto key, auto) {
    // Strictly ascending, so two equal keys are refused as well. The binary search in Find depends
    // on this order.
    if (!pairs.empty() && !LessUtf16Le(pairs.back().key, key)) usable = false;
    for (std::size_t i = 0; i < key.size(); i += 2) {
      narrow = narrow && key[i + 1] == 0;
      // A key may not hold U+0000, since that unit marks the end of a key in the text.
      usable = usable && (key[i] != 0 || key[i + 1] != 0);
    }
    pairs.push_back({key, static_cast<std::size_t>(key.data() - indexed.data()) - kAtomHead});
    return usable;
  });
  if (!complete || !usable) return std::nullopt;
  const std::size_t end_of_pairs = offset;

  std::uint64_t text_units = 0;
  for (const Found& pair : pairs) text_units += pair.key.size() / 2 + 1;
  if (text_units > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const unsigned width = narrow ? 1 : 2;

  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutU64(out, indexed.size());
  const Md5Digest digest = Md5::Of(std::string_view(reinterpret_cast<const char*>(indexed.data()), indexed.size()));
  out.insert(out.end(), digest.begin(), digest.end());
  PutU32(out, static_cast<std::uint32_t>(pairs.size()));
  PutU32(out, width);
  PutU32(out, keys_per_block);
  PutU32(out, static_cast<std::uint32_t>(text_units));
  out.reserve(kHead + static_cast<std::size_t>(Padded(text_units * width)) + (pairs.size() / keys_per_block + 2) * kBlockEntry + kTrailer);
  std::vector<std::uint32_t> block_text;
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % keys_per_block == 0) block_text.push_back(units);
    const std::span<const std::uint8_t> key = pairs[i].key;
    for (std::size_t b = 0; b < key.size(); b += 2) {
      out.push_back(key[b]);
      if (!narrow) out.push_back(key[b + 1]);
    }
    out.insert(out.end(), width, 0);
    units += static_cast<std::uint32_t>(key.size() / 2 + 1);
  }
  out.resize(kHead + static_cast<std::size_t>(Padded(text_units * width)), 0);
  for (std::size_t b = 0; b < block_text.size(); ++b) {
    // A block's bytes reach to the first pair of the next block, or for the last block to the end
    // of the pairs, so the blocks cover the pairs without gaps.
    const std::size_t begin = pairs[b * keys_per_block].offset;
    const std::size_t next = (b + 1) * keys_per_block;
    const std::size_t end = next < pairs.size() ? pairs[next].offset : end_of_pairs;
    PutU32(out, block_text[b]);
    PutU32(out, static_cast<std::uint32_t>(begin));
    PutU32(out, Crc32(indexed.subspan(begin, end - begin)));
  }
  // The closing entry belongs to no block but gives the last one its end, both in the key text and
  // in the index file. Its check is 0 because no pairs follow it.
  PutU32(out, static_cast<std::uint32_t>(text_units));
  PutU32(out, static_cast<std::uint32_t>(pairs.empty() ? record->offset : end_of_pairs));
  PutU32(out, 0);
  PutU32(out, Crc32(out));
  return out;
}

std::unique_ptr<SideIndex> SideIndex::Parse(std::span<const std::uint8_t> bytes,
                                            std::uint64_t indexed_size, std::string& problem) {
  auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return Parse(FileBytes(std::move(copy), bytes.size()), indexed_size, problem);
}

// The order of the checks matters: the CRC-32 first, then the numbers of the head, then the exact
// total length, and only then the block table, whose entries are in bounds because the length
// fits. On failure the half-filled object is dropped and problem holds the reason.
std::unique_ptr<SideIndex> SideIndex::Parse(FileBytes file, std::uint64_t indexed_size,
                                            std::string& problem) {
  auto fail = [&](const char* reason) {
    problem = reason;
    return nullptr;
  };
  const std::span<const std::uint8_t> bytes = file.Bytes();
  if (bytes.size() < kHead + kBlockEntry + kTrailer || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail("not a side index");
  if (Crc32(bytes.first(bytes.size() - kTrailer)) != byte_order::GetU32(bytes.data() + bytes.size() - kTrailer))
    return fail("damaged");
  std::unique_ptr<SideIndex> index(new SideIndex());
  SideIndex& x = *index;
  x.indexed_size_ = byte_order::GetU64(bytes.data() + 8);
  if (x.indexed_size_ != indexed_size) return fail("made from an index file of another size");
  if (indexed_size > std::numeric_limits<std::uint32_t>::max()) return fail("index file too large");
  std::memcpy(x.indexed_digest_.data(), bytes.data() + 16, 16);
  x.count_ = byte_order::GetU32(bytes.data() + 32);
  const std::uint32_t width = byte_order::GetU32(bytes.data() + 36);
  x.keys_per_block_ = byte_order::GetU32(bytes.data() + 40);
  x.text_units_ = byte_order::GetU32(bytes.data() + 44);
  if (width != 1 && width != 2) return fail("unknown key width");
  if (x.keys_per_block_ == 0 || x.keys_per_block_ > kMostKeysPerBlock) return fail("wrong keys per block");
  // Every key takes at least its end mark in the text.
  if (x.count_ > x.text_units_) return fail("wrong pair count");
  x.block_count_ = (x.count_ + x.keys_per_block_ - 1) / x.keys_per_block_;
  const std::uint64_t text_bytes = Padded(std::uint64_t{x.text_units_} * width);
  if (bytes.size() != kHead + text_bytes + (std::uint64_t{x.block_count_} + 1) * kBlockEntry + kTrailer)
    return fail("wrong table length");
  x.bytes_ = std::move(file);
  const std::uint8_t* const text = x.bytes_.Bytes().data() + kHead;
  x.blocks_ = text + text_bytes;
  if (width == 1) {
    x.narrow_ = reinterpret_cast<const char*>(text);
  } else {
    // Wide text is copied into units of the host's byte order so that it can be searched as
    // char16_t; narrow text is searched where it lies.
    x.wide_ = std::make_unique_for_overwrite<char16_t[]>(x.text_units_);
    for (std::size_t u = 0; u < x.text_units_; ++u) x.wide_[u] = static_cast<char16_t>(byte_order::GetU16(text + 2 * u));
  }
  if (x.count_ != 0 && x.Unit(x.text_units_ - 1) != 0) return fail("wrong key text");
  // The blocks in order: each holds its keys' text and at least their pairs' heads, the last
  // ends with the text and within the index file. That each block's text holds its number of keys is
  // checked where a search looks into it.
  if (x.BlockText(0) != 0 || x.BlockText(x.block_count_) != x.text_units_ || x.BlockOffset(x.block_count_) > indexed_size)
    return fail("wrong block table");
  // As each key takes at least one unit and 12 bytes, this also proves that both columns ascend,
  // so later differences between neighbouring entries cannot go negative.
  for (std::size_t b = 0; b < x.block_count_; ++b) {
    const std::size_t keys = x.KeysIn(b);
    if (x.BlockText(b + 1) < x.BlockText(b) + std::uint64_t{keys} ||
        x.BlockOffset(b + 1) < x.BlockOffset(b) + std::uint64_t{keys} * kPairHeads)
      return fail("wrong block table");
  }
  return index;
}

std::uint32_t SideIndex::BlockText(std::size_t b) const noexcept { return byte_order::GetU32(blocks_ + kBlockEntry * b); }
std::uint32_t SideIndex::BlockOffset(std::size_t b) const noexcept {
  return byte_order::GetU32(blocks_ + kBlockEntry * b + 4);
}
std::uint32_t SideIndex::BlockCheck(std::size_t b) const noexcept {
  return byte_order::GetU32(blocks_ + kBlockEntry * b + 8);
}
std::size_t SideIndex::KeysIn(std::size_t b) const noexcept {
  // Only the last block can be short: 5 keys at 2 per block leave min(2, 5 - 4) = 1 key in block
  // 2.
  return std::min(keys_per_block_, count_ - b * keys_per_block_);
}

// Gives the position just past the end mark of the key at i, which is where the next key starts,
// and does not go beyond block b. In a block of ab, mark, c, mark it gives 3 for 0 and 5 for 3. i
// must not lie past the block's end.
std::size_t SideIndex::KeyEnd(std::size_t i, std::size_t b) const noexcept {
  const std::size_t limit = BlockText(b + 1);
  if (narrow_) {
    const void* mark = std::memchr(narrow_ + i, 0, limit - i);
    return mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - narrow_) + 1 : limit;
  }
  while (i < limit && wide_[i] != 0) ++i;
  return std::min(i + 1, limit);
}

// Key starts are not stored, so the block is walked from its first key: key 5 at 4 keys per block
// is one step into block 1. i must be below count_.
std::u16string SideIndex::Key(std::size_t i) const {
  const std::size_t b = i / keys_per_block_;
  std::size_t begin = BlockText(b);
  for (std::size_t k = 0; k < i % keys_per_block_; ++k) begin = KeyEnd(begin, b);
  const std::size_t end = KeyEnd(begin, b);
  std::u16string key;
  key.reserve(end - begin);
  for (std::size_t u = begin; u + 1 < end; ++u) key.push_back(Unit(u));
  return key;
}

std::optional<std::uint32_t> SideIndex::Find(std::u16string_view key) const {
  // The units from begin up to the end mark against key, in code-unit order as the map orders.
  auto compare = [&](std::size_t begin, std::size_t end) {
    // Needs end > begin, or the subtraction would wrap. That holds because each block has at least
    // one unit and the walk below stops at the block's end.
    const std::size_t units = end - begin - 1;
    for (std::size_t u = 0; u < units && u < key.size(); ++u)
      if (Unit(begin + u) != key[u]) return Unit(begin + u) < key[u] ? -1 : 1;
    return units < key.size() ? -1 : units > key.size() ? 1 : 0;
  };
  // The last block whose first key is not after key.
  std::size_t low = 0, high = block_count_;
  // Narrows down to the first block whose first key is after key; the block before it is the one
  // to walk. With first keys ab and d, looking for c ends at low = 1, so block 0 is walked. low =
  // 0 means that key sorts before all the others, or that there are no blocks.
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (compare(BlockText(mid), KeyEnd(BlockText(mid), mid)) <= 0) low = mid + 1;
    else high = mid;
  }
  if (low == 0) return std::nullopt;
  const std::size_t b = low - 1;
  std::size_t at = BlockText(b);
  for (std::size_t k = 0; k < KeysIn(b) && at < BlockText(b + 1); ++k) {
    const std::size_t end = KeyEnd(at, b);
    const int order = compare(at, end);
    if (order == 0) return static_cast<std::uint32_t>(b * keys_per_block_ + k);
    if (order > 0) break;
    at = end;
  }
  return std::nullopt;
}

// Scans the text of all keys in one run. The end marks make that work: a term without U+0000
// cannot match across two keys. Hits come in ascending order, so the block search and the key
// count can go on from the last one. A term without hits gives an empty vector; none is returned
// only for a block that does not hold its keys.
std::optional<std::vector<std::uint32_t>> SideIndex::KeysContaining(std::u16string_view term,
                                                                    std::string& problem) const {
  std::vector<std::uint32_t> found;
  std::size_t block = 0;
  bool block_checked = false;
  // The block that holds unit pos, checked to hold its number of keys when first looked into.
  auto block_of = [&](std::size_t pos) {
    std::size_t low = block, high = block_count_;  // BlockText(low) <= pos < BlockText(high)
    while (high - low > 1) {
      const std::size_t mid = low + (high - low) / 2;
      (BlockText(mid) <= pos ? low : high) = mid;
    }
    if (low != block || !block_checked) {
      block = low;
      std::size_t keys = 0;
      for (std::size_t at = BlockText(block); at < BlockText(block + 1); at = KeyEnd(at, block)) ++keys;
      // If the count were off, the key numbers counted in this block and used by ReadLists would
      // name the wrong pairs.
      block_checked = keys == KeysIn(block) && Unit(BlockText(block + 1) - 1) == 0;
      if (!block_checked) return false;
    }
    return true;
  };
  // The key at and where it starts; keys are counted on from the last one found in the same block.
  std::size_t key = 0, at = 0;
  auto scan = [&](const auto* text, const auto& searcher) {
    for (std::size_t pos = 0; (pos = searcher.Find(text, pos, text_units_)) != std::u16string_view::npos;) {
      const std::size_t previous = block;
      if (!block_of(pos)) {
        problem = "block " + std::to_string(block) + " does not hold its keys";
        return false;
      }
      // Counting starts afresh in a new block, whose first key number follows from the block
      // number.
      if (block != previous || found.empty()) {
        key = block * keys_per_block_;
        at = BlockText(block);
      }
      for (std::size_t next; (next = KeyEnd(at, block)) <= pos; at = next) ++key;
      found.push_back(static_cast<std::uint32_t>(key));
      // Goes on behind this key, so a key that holds the term twice is listed once.
      pos = KeyEnd(pos, block);
    }
    return true;
  };
  if (wide_) {
    if (!scan(wide_.get(), TermSearcher<char16_t>(term))) return std::nullopt;
    return found;
  }
  // Narrow text holds only units below U+0100, so such a term has no hits, which is an empty
  // result and not a failure. The test also makes the narrowing below lossless.
  if (std::any_of(term.begin(), term.end(), [](char16_t c) { return c >= 0x100; })) return found;
  std::string narrow(term.size(), '\0');
  for (std::size_t i = 0; i < term.size(); ++i) narrow[i] = static_cast<char>(static_cast<unsigned char>(term[i]));
  if (!scan(narrow_, TermSearcher<char>(narrow))) return std::nullopt;
  return found;
}

// The keys must ascend without repeats: the range check looks only at the last one, blocks are
// gathered by comparing with the previous one, and take steps through keys once. Whole blocks are
// read because the recorded CRC-32 covers a whole block.
std::optional<SideIndex::Lists> SideIndex::ReadLists(const std::filesystem::path& indexed,
                                                     std::span<const std::uint32_t> keys, std::string& problem,
                                                     std::size_t* reads, Reading reading) const {
  Lists lists;
  lists.begins.reserve(keys.size() + 1);
  if (reads) *reads = 0;
  if (!keys.empty() && keys.back() >= count_) {
    problem = "no such key";
    return std::nullopt;
  }
  // The blocks of the keys, each once; the lists take at most their bytes.
  std::vector<std::uint32_t> blocks;
  std::uint64_t block_bytes = 0;
  for (const std::uint32_t key : keys) {
    const auto b = static_cast<std::uint32_t>(key / keys_per_block_);
    if (!blocks.empty() && blocks.back() == b) continue;
    blocks.push_back(b);
    block_bytes += BlockOffset(b + 1) - BlockOffset(b);
  }
  // Checks block b, its bytes from at to end, and takes the lists of the keys wanted in it, which
  // begin at keys[k]; false, with the reason in problem, when the block is not the one recorded.
  std::size_t k = 0;
  // Where a pair lies inside its block is not recorded, so all pairs are walked, with the key text
  // in step. Blocks must be taken in ascending order, since k moves on through keys from call to
  // call.
  auto take = [&](std::size_t b, const std::uint8_t* at, const std::uint8_t* const end) {
    const std::size_t first_key = b * keys_per_block_, last_key = first_key + KeysIn(b) - 1;
    auto refuse = [&] {
      problem = "the pairs of keys " + std::to_string(first_key) + " to " + std::to_string(last_key) + " in " +
                PathToUtf8(indexed.filename()) + " are not the ones recorded";
      return false;
    };
    if (Crc32({at, static_cast<std::size_t>(end - at)}) != BlockCheck(b)) return refuse();
    std::size_t text = BlockText(b);
    for (std::size_t key = first_key; key <= last_key; ++key) {
      const auto key_units = WideAtom(at, end);
      const auto value_units = key_units ? WideAtom(at, end) : std::nullopt;
      if (!value_units) return refuse();
      const std::size_t text_end = KeyEnd(text, b);
      if (k == keys.size() || keys[k] != key) {
        // The text must advance past unwanted keys too, or the next comparison would use the wrong
        // key.
        text = text_end;
        continue;
      }
      bool same = key_units->size() == 2 * (text_end - text - 1);
      for (std::size_t u = 0; same && u + 1 < text_end - text; ++u) same = UnitAt(*key_units, u) == Unit(text + u);
      if (!same) return refuse();
      lists.begins.push_back(lists.units.size());
      const std::size_t size = lists.units.size();
      lists.units.resize(size + value_units->size() / 2);
      for (std::size_t u = 0; u < value_units->size() / 2; ++u) lists.units[size + u] = UnitAt(*value_units, u);
      text = text_end;
      ++k;
    }
    // Bytes left over after the last pair mean that the block is not laid out as recorded.
    return at == end || refuse();
  };
  const ForegroundRead foreground;
  try {
    if (blocks.empty()) {
      lists.begins.push_back(0);
      return lists;
    }
    lists.units.reserve(static_cast<std::size_t>(block_bytes / 2));
    NativeFile file = OpenRegularFile(indexed);
    if (FileSize(file, indexed) != indexed_size_) {
      problem = PathToUtf8(indexed.filename()) + " has changed size";
      return std::nullopt;
    }
    // When the system holds the blocks in memory already, each is read alone: the bytes between
    // them, which a medium is read across to save seeks, are then not worth copying.
    if (reading == Reading::CachedFirst) {
      ReadBuffer buffer = AllocateReadBuffer(static_cast<std::size_t>(block_bytes));
      std::size_t used = 0;
      bool cached = true;
      // All or nothing: the lists are taken only once all blocks have been read, because take
      // appends to lists and moves k, and the reads further down must start with both untouched.
      // The count in reads stays 0 when this way succeeds.
      for (const std::uint32_t b : blocks) {
        const auto size = static_cast<std::size_t>(BlockOffset(b + 1) - BlockOffset(b));
        if (!(cached = file.ReadAtIfCached(BlockOffset(b), std::span(buffer.get() + used, size)))) break;
        used += size;
      }
      if (cached) {
        used = 0;
        for (const std::uint32_t b : blocks) {
          const auto size = static_cast<std::size_t>(BlockOffset(b + 1) - BlockOffset(b));
          if (!take(b, buffer.get() + used, buffer.get() + used + size)) return std::nullopt;
          used += size;
        }
        lists.begins.push_back(lists.units.size());
        return lists;
      }
    }
    ReadBuffer buffer;
    std::size_t capacity = 0;
    for (std::size_t first = 0; first < blocks.size();) {
      // The blocks that one read brings in.
      std::size_t last = first;
      // A gap of exactly kJoinGap bytes is still bridged; one byte more starts a new read. The gap
      // is measured from the end of the previous block, so many blocks can chain into one read.
      while (last + 1 < blocks.size() && BlockOffset(blocks[last + 1]) <= BlockOffset(blocks[last] + 1) + kJoinGap)
        ++last;
      const std::uint64_t region_begin = BlockOffset(blocks[first]);
      const auto region_size = static_cast<std::size_t>(BlockOffset(blocks[last] + 1) - region_begin);
      if (region_size > capacity) {
        buffer = AllocateReadBuffer(region_size);
        capacity = region_size;
      }
      ReadExactlyAt(file, indexed, region_begin, std::span(buffer.get(), region_size));
      if (reads) ++*reads;
      for (std::size_t i = first; i <= last; ++i) {
        const std::uint8_t* const at = buffer.get() + (BlockOffset(blocks[i]) - region_begin);
        if (!take(blocks[i], at, buffer.get() + (BlockOffset(blocks[i] + 1) - region_begin))) return std::nullopt;
      }
      first = last + 1;
    }
  } catch (const std::exception& e) {
    problem = e.what();
    return std::nullopt;
  }
  lists.begins.push_back(lists.units.size());
  return lists;
}

// Builds the expected bytes afresh and demands equality, so even a readable side index with
// another number of keys per block is a mismatch. Parse and the digest serve only to word the
// reason.
std::string SideIndexMismatch(std::span<const std::uint8_t> indexed, std::span<const std::uint8_t> side_index) {
  const std::optional<std::vector<std::uint8_t>> expected = SideIndex::Build(indexed);
  if (!expected) return "the index file is not a map of wide strings in ascending key order";
  if (std::equal(expected->begin(), expected->end(), side_index.begin(), side_index.end())) return {};
  std::string problem;
  const std::unique_ptr<SideIndex> parsed = SideIndex::Parse(side_index, indexed.size(), problem);
  if (!parsed) return problem;
  const Md5Digest digest = Md5::Of(std::string_view(reinterpret_cast<const char*>(indexed.data()), indexed.size()));
  if (parsed->IndexedDigest() != digest) return "made from another index file";
  return "does not describe the pairs of the index file";
}

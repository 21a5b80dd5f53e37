// The side index of the full-text index on arbitrary bytes, two ways. As a qz.od: whenever a
// side index is made of the bytes, it reads back with the keys of the map that WideStringMap
// reads in place, and the check against the bytes finds no mismatch. As a side index (its CRC
// mended, so that the table itself is read): reading never fails but by refusing, and a side
// index that is read answers its key, look-up and substring questions within its bounds.
#include <cstring>
#include <memory>
#include <string>

#include "app/autorun_process.h"
#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/file_bytes.h"
#include "fuzz_support.h"
#include "search/side_index.h"
#include "search/wide_string_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto side = SideIndex::Build(bytes)) {
    std::string problem;
    const auto index = SideIndex::Parse(*side, size, problem);
    fuzz::Require(index != nullptr, "a side index made of the bytes does not read back: " + problem);
    auto copy = std::make_unique<std::uint8_t[]>(size);
    if (size != 0) std::memcpy(copy.get(), data, size);
    FileBytes file(std::move(copy), size);
    const auto map = WideStringMap::FromRecordBytes(file);
    fuzz::Require(map != nullptr && map->Count() == index->Count(), "the side index has other keys than qz.od");
    for (std::size_t i = 0; i < index->Count(); ++i) {
      fuzz::Require(index->Key(i) == map->Key(i), "another key");
      fuzz::Require(index->Find(map->Key(i)) == i, "a key not found where it is");
    }
    fuzz::Require(SideIndexMismatch(bytes, *side).empty(), "the side index does not match the bytes it was made of");
  }
  if (size >= 64) {
    std::vector<std::uint8_t> side(data, data + size);
    byte_order::PutU32(side.data() + side.size() - 4, Crc32(std::span(side).first(side.size() - 4)));
    std::string problem;
    // The size of qz.od that it claims, up to what the fuzzer may allocate.
    const std::uint64_t claimed = byte_order::GetU64(side.data() + 8);
    if (claimed > (std::uint64_t{256} << 20)) return 0;
    const auto index = SideIndex::Parse(side, claimed, problem);
    if (index) {
      for (std::size_t i = 0; i < index->Count(); ++i) index->Key(i);
      for (const std::u16string_view key : {u"", u"A", u"0182", u"ÀĀ"})
        if (const auto found = index->Find(key)) fuzz::Require(*found < index->Count(), "a key found beyond the keys");
      for (const std::u16string_view term : {u"A", u"AB", u"ÀĀ"}) {
        const auto found = index->KeysContaining(term, problem);
        if (!found) continue;
        for (const std::uint32_t k : *found)
          fuzz::Require(k < index->Count() && index->Key(k).find(term) != std::u16string::npos, "a key found that lacks the term");
      }
    }
  }
  return 0;
}

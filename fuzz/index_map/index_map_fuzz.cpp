// The in-place reading of the search indexes on arbitrary bytes: whenever WideStringMap takes the
// bytes as a map of wide strings, in one walk or walked in parts on several threads, the object
// stream reader must read them as a DMap of exactly those pairs, in that order, and the map's
// look-ups and substring scan must answer as the DMap does. Bytes that it leaves to the reader
// are the object stream target's.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/autorun_process.h"
#include "base/errors.h"
#include "base/file_bytes.h"
#include "fuzz_support.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/wide_string_map.h"

namespace {

using fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  return 0;
}

namespace {

void Check(const uint8_t* data, size_t size, std::size_t bytes_per_thread) {
  auto copy = std::make_unique<std::uint8_t[]>(size);
  if (size != 0) std::memcpy(copy.get(), data, size);
  FileBytes file(std::move(copy), size);
  const std::unique_ptr<WideStringMap> map = WideStringMap::FromRecordBytes(file, bytes_per_thread);
  if (!map) return;

  std::unique_ptr<TObject> object;
  try {
    object = ReadObjectBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Error& e) {
    fuzz::Fail(std::string("read in place, but the reader fails: ") + e.what());
  }
  const DMap* read = ObjectAs<DMap>(object.get());
  Require(read != nullptr, "read in place, but the reader makes no DMap");
  Require(read->Count() == map->Count(), "another number of pairs");
  std::size_t i = 0;
  std::u16string scratch;
  for (DIterator it = read->First(); !it.IsEnd(); it.Next(), ++i) {
    it.UseKey();
    const std::u16string_view key = it.CurrentRef().WideStringView();
    it.UseValue();
    const std::u16string_view value = it.CurrentRef().WideStringView();
    Require(map->Key(i) == key, "another key");
    const auto found = map->Find(key);
    Require(found && found->Text(scratch) == value, "another value");
    // A piece of the key, sought as a term (terms hold no unit up to U+0020).
    std::u16string term(key.substr(key.size() / 3, 3));
    for (char16_t& c : term)
      if (c <= 0x20) c = u'!';
    if (term.empty()) continue;
    std::size_t expected = 0, got = 0;
    for (DIterator k = read->First(); !k.IsEnd(); k.Next()) {
      k.UseKey();
      if (k.CurrentRef().WideStringView().find(term) != std::u16string_view::npos) ++expected;
    }
    map->ForEachKeyContaining(term, [&](std::u16string_view word, const WideStringMap::Value&) {
      Require(word.find(term) != std::u16string_view::npos, "a key that does not hold the term");
      ++got;
    });
    Require(got == expected, "the scan finds other keys than the map holds");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size, 4 << 20);  // one walk
  Check(data, size, 1);        // in parts, however small
  return 0;
}

// The full-text index and the title index as the search keeps them: a read-only map of wide
// strings, keys in ascending code-unit order as a DMap orders them.
//
// Read from the bytes of an index file, the map keeps those bytes whole and makes no object per
// pair: the keys are copied once into one text, in key order, for scanning and look-ups; each
// value stays where it is in the file's bytes and is decoded only when it is read. A map of any
// other form (read by the object stream reader as a DMap) keeps that DMap and reads through it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_bytes.h"

class Atom;
class DMap;

// Finds a term in a text by Horspool's method, its shift table indexed by the low byte of a code
// unit (units that share a low byte share the smallest shift, which keeps every shift safe). The
// text is of 8-bit units (char, read as unsigned) or of UTF-16 code units.
template <class Unit>
class TermSearcher {
 public:
  explicit TermSearcher(std::basic_string_view<Unit> term);
  // The position of the first occurrence at or after pos that ends at or before limit, or npos.
  std::size_t Find(const Unit* text, std::size_t pos, std::size_t limit) const;

 private:
  std::basic_string_view<Unit> term_;
  std::size_t shift_[256];
};

class WideStringMap {
 public:
  // A value of the map, decoded when it is read; valid while the map lives.
  class Value {
   public:
    // The text of the value, in scratch or in the map. Throws AssertionError when the value is
    // no wide string, as the typed read of the map's atom does.
    std::u16string_view Text(std::u16string& scratch) const;

   private:
    friend class WideStringMap;
    const std::uint8_t* bytes_ = nullptr;  // UTF-16LE
    std::size_t units_ = 0;
    const Atom* atom_ = nullptr;  // the general form
  };

  // The map held by the bytes of an object stream file, when they begin with a DMap record
  // whose keys and values are all wide strings, the keys strictly ascending (as a DMap writes
  // them); the map then takes the bytes over. None for anything else, and the bytes stay the
  // caller's, to be read with the object stream reader. A record of more than twice
  // `bytes_per_thread` is walked in parts on up to four threads at once.
  static std::unique_ptr<WideStringMap> FromRecordBytes(FileBytes& file, std::size_t bytes_per_thread = 4 << 20);
  // Any DMap, kept and read through.
  explicit WideStringMap(std::unique_ptr<DMap> map);
  ~WideStringMap();
  WideStringMap(const WideStringMap&) = delete;
  WideStringMap& operator=(const WideStringMap&) = delete;

  // The number of pairs.
  std::size_t Count() const noexcept { return count_; }
  // The key of the i-th pair in key order. Throws AssertionError when it is no wide string.
  std::u16string Key(std::size_t i) const;
  // The value of the key (an exact comparison), or none.
  std::optional<Value> Find(std::u16string_view key) const;

  // Calls found(key, value) for every key that contains the term (code units compared exactly),
  // in key order. The term must hold no code unit up to U+0020, as query terms do not. Throws
  // AssertionError, like a typed read of the key would, on reaching a key that is not a wide
  // string (a DMap of mixed kinds orders the other kinds among its keys).
  template <class Found>
  void ForEachKeyContaining(std::u16string_view term, Found&& found) const;

 private:
  // Every key followed by U+0000, which no term holds, in one block: in 8-bit units while every
  // unit of the keys is below U+0100 (the letters of the indexes), in UTF-16 code units from the
  // first key that needs them on. Grown without clearing: the pages of a new process's memory
  // cost more to touch than the copy itself.
  class KeyText {
   public:
    bool Wide() const noexcept { return wide_; }
    const char* Narrow() const noexcept { return narrow_.get(); }
    const char16_t* WideUnits() const noexcept { return wide_units_.get(); }
    std::size_t size() const noexcept { return size_; }
    void Reserve(std::size_t units);
    void AppendUtf16Le(const std::uint8_t* bytes, std::size_t units);
    void Append(std::u16string_view text);
    // Drops the units from `size` on.
    void Truncate(std::size_t size) noexcept { size_ = std::min(size, size_); }
    // The units from begin to end.
    std::u16string Text(std::size_t begin, std::size_t end) const;
    // Compares the units from begin to end with text (code units, unsigned).
    int Compare(std::size_t begin, std::size_t end, std::u16string_view text) const;
    // True when the units of the first range come before those of the second.
    bool Less(std::size_t begin, std::size_t end, std::size_t begin2, std::size_t end2) const;

   private:
    void Widen();
    std::unique_ptr<char[]> narrow_;
    std::unique_ptr<char16_t[]> wide_units_;
    bool wide_ = false;
    std::size_t size_ = 0, capacity_ = 0;
  };

  // Consecutive keys in one text: all of them, or one of the parts walked on a thread of its own.
  struct Part {
    KeyText keys;
    std::vector<std::uint32_t> starts{0};      // where each key starts in keys, and the end
    std::vector<std::uint32_t> value_offsets;  // where each value atom starts in the file's bytes
    std::size_t first = 0;                     // the index of its first key in the map

    std::size_t Count() const noexcept { return starts.size() - 1; }
    std::u16string Key(std::size_t local) const { return keys.Text(starts[local], starts[local + 1] - 1); }
  };

  WideStringMap() = default;
  // The part that holds the i-th key.
  const Part& PartOf(std::size_t i) const;
  Value ValueAt(const Part& part, std::size_t local) const;
  [[noreturn]] static void ThrowUnreadableKey();

  FileBytes file_;             // the file's bytes, which hold the values
  std::unique_ptr<DMap> map_;  // the general form, which holds the values
  std::vector<Part> parts_;
  std::size_t count_ = 0;
  std::vector<const Atom*> value_atoms_;  // the general form
  std::size_t readable_ = 0;              // keys before the first that is not a wide string
};

template <class Found>
void WideStringMap::ForEachKeyContaining(std::u16string_view term, Found&& found) const {
  std::u16string widened;
  const bool narrow_term = std::all_of(term.begin(), term.end(), [](char16_t c) { return c < 0x100; });
  std::string narrow;
  if (narrow_term) {
    narrow.resize(term.size());
    for (std::size_t i = 0; i < term.size(); ++i) narrow[i] = static_cast<char>(static_cast<unsigned char>(term[i]));
  }
  const TermSearcher<char16_t> wide_searcher(term);
  const TermSearcher<char> narrow_searcher(narrow);
  for (const Part& part : parts_) {
    // Only readable keys are scanned; a DMap of other kinds is one part.
    const std::size_t readable = std::min(part.Count(), readable_ - std::min(readable_, part.first));
    const std::size_t limit = part.starts[readable];
    std::size_t key = 0;
    auto scan = [&](const auto* text, const auto& searcher) {
      for (std::size_t pos = 0; (pos = searcher.Find(text, pos, limit)) != std::u16string_view::npos;) {
        key = static_cast<std::size_t>(std::upper_bound(part.starts.begin() + key + 1, part.starts.end(), pos) -
                                       part.starts.begin()) - 1;
        const std::size_t begin = part.starts[key], end = part.starts[key + 1] - 1;
        if (part.keys.Wide()) {
          found(std::u16string_view(part.keys.WideUnits() + begin, end - begin), ValueAt(part, key));
        } else {
          widened.assign(part.keys.Narrow() + begin, part.keys.Narrow() + end);
          for (char16_t& c : widened) c &= 0xFF;
          found(std::u16string_view(widened), ValueAt(part, key));
        }
        pos = part.starts[key + 1];
      }
    };
    if (part.keys.Wide()) scan(part.keys.WideUnits(), wide_searcher);
    else if (narrow_term) scan(part.keys.Narrow(), narrow_searcher);  // else the term is in no key
  }
  if (readable_ < Count()) ThrowUnreadableKey();
}

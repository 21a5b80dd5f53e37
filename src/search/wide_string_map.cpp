#include "search/wide_string_map.h"

#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define WIDE_STRING_MAP_SSE2 1
#endif

#include "base/byte_order.h"
#include "base/errors.h"
#include "objstream/containers.h"
#include "objstream/wide_map_record.h"

namespace {

constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

void CopyUtf16Le(char16_t* to, const std::uint8_t* bytes, std::size_t units) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, bytes, units * 2);
  } else {
    for (std::size_t i = 0; i < units; ++i) to[i] = static_cast<char16_t>(byte_order::GetU16(bytes + 2 * i));
  }
}

}  // namespace

void WideStringMap::KeyText::Reserve(std::size_t units) {
  if (units <= capacity_) return;
  auto grown = std::unique_ptr<char16_t[]>(new char16_t[units]);
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(char16_t));
  data_ = std::move(grown);
  capacity_ = units;
}

void WideStringMap::KeyText::AppendUtf16Le(const std::uint8_t* bytes, std::size_t units) {
  if (size_ + units + 1 > capacity_) Reserve(std::max(capacity_ + capacity_ / 2, size_ + units + 1));
  CopyUtf16Le(data_.get() + size_, bytes, units);
  size_ += units;
  data_[size_++] = u'\0';
}

void WideStringMap::KeyText::Append(std::u16string_view text) {
  if (size_ + text.size() + 1 > capacity_) Reserve(std::max(capacity_ + capacity_ / 2, size_ + text.size() + 1));
  std::copy(text.begin(), text.end(), data_.get() + size_);
  size_ += text.size();
  data_[size_++] = u'\0';
}

std::u16string_view WideStringMap::Value::Text(std::u16string& scratch) const {
  if (atom_ != nullptr) return atom_->WideStringView();
  scratch.resize(units_);
  CopyUtf16Le(scratch.data(), bytes_, units_);
  return scratch;
}

std::unique_ptr<WideStringMap> WideStringMap::FromRecordBytes(FileBytes& file) {
  const std::span<const std::uint8_t> bytes = file.Bytes();
  if (bytes.size() > kMaxOffset) return nullptr;
  std::unique_ptr<WideStringMap> map(new WideStringMap());
  const std::uint8_t* const base = bytes.data();
  KeyText& keys = map->keys_;
  if (const auto pairs = WideMapRecordPairs(bytes)) {
    // Every pair takes at least 12 bytes, whatever the count claims.
    const std::size_t count = std::min(pairs->count, bytes.size() / 12);
    map->value_offsets_.reserve(count);
    map->starts_.reserve(count + 1);
    keys.Reserve(count * 12);  // index words average some 9 letters
  }
  std::size_t previous = 0;  // where the previous key starts
  const bool read = ReadWideMapRecord(bytes, [&](std::span<const std::uint8_t> key, std::span<const std::uint8_t> value) {
    const std::size_t start = keys.size();
    keys.AppendUtf16Le(key.data(), key.size() / 2);
    // Keys strictly ascending, as a DMap holds them; anything else is the reader's to sort out.
    if (start != 0 && keys.View(previous, start - 1) >= keys.View(start, keys.size() - 1)) return false;
    if (keys.size() > kMaxOffset) return false;
    previous = start;
    map->starts_.push_back(static_cast<std::uint32_t>(keys.size()));
    // The value atom's tag and length come before its text.
    map->value_offsets_.push_back(static_cast<std::uint32_t>(value.data() - 6 - base));
    return true;
  });
  if (!read) return nullptr;
  map->readable_ = map->value_offsets_.size();
  map->file_ = std::move(file);
  return map;
}

WideStringMap::WideStringMap(std::unique_ptr<DMap> map) : map_(std::move(map)) {
  value_atoms_.reserve(map_->Count());
  starts_.reserve(map_->Count() + 1);
  bool readable = true;
  for (DIterator it = map_->First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    const Atom& key = it.CurrentRef();
    if (readable && key.Kind() != AtomKind::WideString) {
      readable = false;
      readable_ = value_atoms_.size();
    }
    keys_.Append(readable ? key.WideStringView() : std::u16string_view());
    if (keys_.size() > kMaxOffset) throw Error("index too large");
    starts_.push_back(static_cast<std::uint32_t>(keys_.size()));
    it.UseValue();
    value_atoms_.push_back(&it.CurrentRef());
  }
  if (readable) readable_ = value_atoms_.size();
}

WideStringMap::~WideStringMap() = default;

void WideStringMap::ThrowUnreadableKey() { throw AssertionError(); }

std::u16string_view WideStringMap::Key(std::size_t i) const {
  if (i >= readable_) ThrowUnreadableKey();
  return keys_.View(starts_[i], starts_[i + 1] - 1);
}

WideStringMap::Value WideStringMap::ValueAt(std::size_t i) const {
  Value value;
  if (map_) {
    value.atom_ = value_atoms_[i];
  } else {
    const std::uint8_t* atom = file_.Bytes().data() + value_offsets_[i];
    value.bytes_ = atom + 6;
    value.units_ = byte_order::GetU32(atom + 2) / 2;
  }
  return value;
}

std::optional<WideStringMap::Value> WideStringMap::Find(std::u16string_view key) const {
  if (map_) {
    const DIterator found = map_->Find(Atom::WideString(key));
    if (found.IsEnd()) return std::nullopt;
    Value value;
    value.atom_ = &found.CurrentRef();
    return value;
  }
  std::size_t low = 0, high = Count();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (Key(middle) < key) low = middle + 1;
    else high = middle;
  }
  if (low == Count() || Key(low) != key) return std::nullopt;
  return ValueAt(low);
}

TermSearcher::TermSearcher(std::u16string_view term) : term_(term) {
  const std::size_t m = term.size();
  for (std::size_t& shift : shift_) shift = m;
  for (std::size_t i = 0; i + 1 < m; ++i) shift_[term[i] & 0xFF] = m - 1 - i;
}

std::size_t TermSearcher::Find(const char16_t* text, std::size_t pos, std::size_t limit) const {
  const std::size_t m = term_.size();
  if (m == 0) return std::u16string_view::npos;
  const char16_t last = term_[m - 1];
  const std::u16string_view head = term_.substr(0, m - 1);
#ifdef WIDE_STRING_MAP_SSE2
  // Eight positions at a time: candidates are where the first and the last unit of the term
  // both match; only those are compared in full.
  const __m128i first_units = _mm_set1_epi16(static_cast<short>(term_[0]));
  const __m128i last_units = _mm_set1_epi16(static_cast<short>(last));
  const std::u16string_view middle = term_.substr(1, m - 1);
  for (; pos + m + 7 <= limit; pos += 8) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + m - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi16(starts, first_units), _mm_cmpeq_epi16(ends, last_units))));
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(std::countr_zero(mask));
      const std::size_t at = pos + bit / 2;
      if (std::u16string_view(text + at + 1, m - 1) == middle) return at;
      mask &= ~(3u << bit);
    }
  }
#endif
  while (pos + m <= limit) {
    const char16_t unit = text[pos + m - 1];
    if (unit == last && std::u16string_view(text + pos, m - 1) == head) return pos;
    pos += shift_[unit & 0xFF];
  }
  return std::u16string_view::npos;
}

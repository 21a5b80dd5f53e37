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
  if (wide_) {
    auto grown = std::unique_ptr<char16_t[]>(new char16_t[units]);
    if (size_ != 0) std::memcpy(grown.get(), wide_units_.get(), size_ * sizeof(char16_t));
    wide_units_ = std::move(grown);
  } else {
    auto grown = std::unique_ptr<char[]>(new char[units]);
    if (size_ != 0) std::memcpy(grown.get(), narrow_.get(), size_);
    narrow_ = std::move(grown);
  }
  capacity_ = units;
}

void WideStringMap::KeyText::Widen() {
  auto units = std::unique_ptr<char16_t[]>(new char16_t[capacity_]);
  for (std::size_t i = 0; i < size_; ++i) units[i] = static_cast<unsigned char>(narrow_[i]);
  wide_units_ = std::move(units);
  narrow_.reset();
  wide_ = true;
}

void WideStringMap::KeyText::AppendUtf16Le(const std::uint8_t* bytes, std::size_t units) {
  if (size_ + units + 1 > capacity_) Reserve(std::max(capacity_ + capacity_ / 2, size_ + units + 1));
  if (!wide_) {
    char* to = narrow_.get() + size_;
    unsigned high = 0;
    for (std::size_t i = 0; i < units; ++i) {
      to[i] = static_cast<char>(bytes[2 * i]);
      high |= bytes[2 * i + 1];
    }
    if (high == 0) {
      size_ += units;
      narrow_[size_++] = '\0';
      return;
    }
    Widen();
  }
  CopyUtf16Le(wide_units_.get() + size_, bytes, units);
  size_ += units;
  wide_units_[size_++] = u'\0';
}

void WideStringMap::KeyText::Append(std::u16string_view text) {
  if (size_ + text.size() + 1 > capacity_) Reserve(std::max(capacity_ + capacity_ / 2, size_ + text.size() + 1));
  if (!wide_ && std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x100; })) Widen();
  if (wide_) {
    std::copy(text.begin(), text.end(), wide_units_.get() + size_);
    size_ += text.size();
    wide_units_[size_++] = u'\0';
  } else {
    for (const char16_t c : text) narrow_[size_++] = static_cast<char>(static_cast<unsigned char>(c));
    narrow_[size_++] = '\0';
  }
}

std::u16string WideStringMap::KeyText::Text(std::size_t begin, std::size_t end) const {
  if (wide_) return std::u16string(wide_units_.get() + begin, end - begin);
  std::u16string text(end - begin, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>(narrow_[begin + i]);
  return text;
}

int WideStringMap::KeyText::Compare(std::size_t begin, std::size_t end, std::u16string_view text) const {
  if (wide_) return std::u16string_view(wide_units_.get() + begin, end - begin).compare(text);
  const std::size_t n = std::min(end - begin, text.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = static_cast<unsigned char>(narrow_[begin + i]);
    if (unit != text[i]) return unit < text[i] ? -1 : 1;
  }
  return end - begin < text.size() ? -1 : end - begin > text.size() ? 1 : 0;
}

bool WideStringMap::KeyText::Less(std::size_t begin, std::size_t end, std::size_t begin2, std::size_t end2) const {
  // Narrow units compare as unsigned bytes, which is their code-unit order.
  if (wide_)
    return std::u16string_view(wide_units_.get() + begin, end - begin) <
           std::u16string_view(wide_units_.get() + begin2, end2 - begin2);
  return std::string_view(narrow_.get() + begin, end - begin) < std::string_view(narrow_.get() + begin2, end2 - begin2);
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
    if (start != 0 && !keys.Less(previous, start - 1, start, keys.size() - 1)) return false;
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

std::u16string WideStringMap::Key(std::size_t i) const {
  if (i >= readable_) ThrowUnreadableKey();
  return keys_.Text(starts_[i], starts_[i + 1] - 1);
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
  std::size_t low = 0, high = readable_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (keys_.Compare(starts_[middle], starts_[middle + 1] - 1, key) < 0) low = middle + 1;
    else high = middle;
  }
  if (low == readable_ || keys_.Compare(starts_[low], starts_[low + 1] - 1, key) != 0) return std::nullopt;
  return ValueAt(low);
}

template <class Unit>
TermSearcher<Unit>::TermSearcher(std::basic_string_view<Unit> term) : term_(term) {
  const std::size_t m = term.size();
  for (std::size_t& shift : shift_) shift = m;
  for (std::size_t i = 0; i + 1 < m; ++i) shift_[static_cast<std::size_t>(term[i]) & 0xFF] = m - 1 - i;
}

template <class Unit>
std::size_t TermSearcher<Unit>::Find(const Unit* text, std::size_t pos, std::size_t limit) const {
  const std::size_t m = term_.size();
  if (m == 0) return std::u16string_view::npos;
  const Unit last = term_[m - 1];
  const std::basic_string_view<Unit> head = term_.substr(0, m - 1);
#ifdef WIDE_STRING_MAP_SSE2
  // A block of positions at a time: candidates are where the first and the last unit of the
  // term both match; only those are compared in full.
  constexpr std::size_t kBlock = 16 / sizeof(Unit);
  constexpr unsigned kBits = sizeof(Unit) == 1 ? 1u : 3u;  // mask bits of one position
  const bool narrow = sizeof(Unit) == 1;
  const __m128i first_units = narrow ? _mm_set1_epi8(static_cast<char>(term_[0])) : _mm_set1_epi16(static_cast<short>(term_[0]));
  const __m128i last_units = narrow ? _mm_set1_epi8(static_cast<char>(last)) : _mm_set1_epi16(static_cast<short>(last));
  const std::basic_string_view<Unit> middle = term_.substr(1, m - 1);
  for (; pos + m + kBlock - 1 <= limit; pos += kBlock) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + m - 1));
    const __m128i both = narrow ? _mm_and_si128(_mm_cmpeq_epi8(starts, first_units), _mm_cmpeq_epi8(ends, last_units))
                                : _mm_and_si128(_mm_cmpeq_epi16(starts, first_units), _mm_cmpeq_epi16(ends, last_units));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(std::countr_zero(mask));
      const std::size_t at = pos + bit / sizeof(Unit);
      if (std::basic_string_view<Unit>(text + at + 1, m - 1) == middle) return at;
      mask &= ~(kBits << bit);
    }
  }
#endif
  while (pos + m <= limit) {
    const Unit unit = text[pos + m - 1];
    if (unit == last && std::basic_string_view<Unit>(text + pos, m - 1) == head) return pos;
    pos += shift_[static_cast<std::size_t>(unit) & 0xFF];
  }
  return std::u16string_view::npos;
}

template class TermSearcher<char>;
template class TermSearcher<char16_t>;

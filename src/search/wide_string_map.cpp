#include "search/wide_string_map.h"

#include <bit>
#include <cstring>
#include <limits>
#include <exception>
#include <system_error>
#include <thread>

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

namespace {

// A large record is walked in up to this many parts at once.
constexpr std::size_t kMaxThreads = 4;
// A part begins where this many pairs follow one another, so that a place that only looks like
// the start of a pair is seldom taken (and costs only time when it is).
constexpr std::size_t kChain = 8;

}  // namespace

std::unique_ptr<WideStringMap> WideStringMap::FromRecordBytes(FileBytes& file, std::size_t bytes_per_thread) {
  const std::span<const std::uint8_t> bytes = file.Bytes();
  if (bytes.size() > kMaxOffset) return nullptr;
  const std::optional<WideMapPairs> pairs = WideMapRecordPairs(bytes);
  if (!pairs) return nullptr;
  const std::uint8_t* const base = bytes.data();
  const std::size_t count = pairs->count;

  // Where the parts begin: the first pair, and in a large record the first pairs found after
  // even shares of its bytes. A part's walk ends where the next part begins, when it gets there;
  // one that passes that place without stopping on it goes on to the end, and the parts after
  // it are dropped.
  std::vector<std::size_t> begins{pairs->offset};
  const std::size_t payload = bytes.size() - pairs->offset;
  const std::size_t threads = std::min({kMaxThreads, std::max<std::size_t>(1, std::thread::hardware_concurrency()),
                                        payload / std::max<std::size_t>(bytes_per_thread, 1)});
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t guess = pairs->offset + payload / threads * t;
    const auto found = FindWideMapPairs(bytes, std::max(guess, begins.back() + 1), guess + payload / threads, kChain);
    if (found) begins.push_back(*found);
  }
  struct Walk {
    Part part;
    bool arrived = false;  // at the next part's beginning
    bool complete = false;  // read `count` pairs, every one in order
    std::exception_ptr failure;  // out of memory
  };
  std::vector<Walk> walks(begins.size());
  auto walk_part = [&](Walk& w, std::size_t p) {
    Part& part = w.part;
    const std::size_t stop = p + 1 < begins.size() ? begins[p + 1] : bytes.size();
    // Every pair takes at least 12 bytes, whatever the count claims; the parts share the pairs
    // about evenly.
    const std::size_t expected = std::min({count, (stop - begins[p]) / 12 + 1, count / begins.size() + 1024});
    part.value_offsets.reserve(expected);
    part.starts.reserve(expected + 1);
    part.keys.Reserve(expected * 12);  // index words average some 9 letters
    KeyText& keys = part.keys;
    std::size_t previous = 0;  // where the previous key starts
    std::size_t offset = begins[p];
    w.complete = ReadWideMapPairs(bytes, offset, count, [&](std::span<const std::uint8_t> key, std::span<const std::uint8_t> value) {
      if (static_cast<std::size_t>(key.data() - 6 - base) == stop) return false;  // the next part's
      const std::size_t start = keys.size();
      keys.AppendUtf16Le(key.data(), key.size() / 2);
      // Keys strictly ascending, as a DMap holds them; anything else is the reader's to sort out.
      if (start != 0 && !keys.Less(previous, start - 1, start, keys.size() - 1)) return false;
      if (keys.size() > kMaxOffset) return false;
      previous = start;
      part.starts.push_back(static_cast<std::uint32_t>(keys.size()));
      // The value atom's tag and length come before its text.
      part.value_offsets.push_back(static_cast<std::uint32_t>(value.data() - 6 - base));
      return true;
    });
    w.arrived = !w.complete && offset == stop && p + 1 < begins.size();
  };
  // A walk's failure (out of memory) goes to the caller; a part that gets no thread of its own
  // is walked on the caller's.
  auto walk = [&](std::size_t p) noexcept {
    try {
      walk_part(walks[p], p);
    } catch (...) {
      walks[p].failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> others;
    std::vector<std::size_t> unstarted;
    for (std::size_t p = 1; p < begins.size(); ++p) {
      try {
        others.emplace_back(walk, p);
      } catch (const std::system_error&) {
        unstarted.push_back(p);
      }
    }
    walk(0);
    for (const std::size_t p : unstarted) walk(p);
  }
  for (const Walk& w : walks)
    if (w.failure) std::rethrow_exception(w.failure);

  // The parts that the walk from the record's start confirms, cut at `count` pairs.
  std::unique_ptr<WideStringMap> map(new WideStringMap());
  std::size_t total = 0;
  for (std::size_t p = 0; p < walks.size(); ++p) {
    Walk& w = walks[p];
    Part& part = w.part;
    const std::size_t needed = count - total;
    if (part.Count() >= needed) {
      part.starts.resize(needed + 1);
      part.value_offsets.resize(needed);
      part.keys.Truncate(part.starts.back());
    } else if (!w.arrived) {
      return nullptr;  // a pair of another form, or out of order, before the record's end
    }
    if (!map->parts_.empty() && part.Count() != 0) {
      const Part& last = map->parts_.back();
      if (!(last.Key(last.Count() - 1) < part.Key(0))) return nullptr;
    }
    part.first = total;
    total += part.Count();
    if (part.Count() != 0 || map->parts_.empty()) map->parts_.push_back(std::move(part));
    if (total == count) break;
  }
  if (total != count) return nullptr;
  map->count_ = map->readable_ = count;
  map->file_ = std::move(file);
  return map;
}

WideStringMap::WideStringMap(std::unique_ptr<DMap> map) : map_(std::move(map)) {
  Part& part = parts_.emplace_back();
  value_atoms_.reserve(map_->Count());
  part.starts.reserve(map_->Count() + 1);
  bool readable = true;
  for (DIterator it = map_->First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    const Atom& key = it.CurrentRef();
    if (readable && key.Kind() != AtomKind::WideString) {
      readable = false;
      readable_ = value_atoms_.size();
    }
    part.keys.Append(readable ? key.WideStringView() : std::u16string_view());
    if (part.keys.size() > kMaxOffset) throw Error("index too large");
    part.starts.push_back(static_cast<std::uint32_t>(part.keys.size()));
    it.UseValue();
    value_atoms_.push_back(&it.CurrentRef());
  }
  count_ = value_atoms_.size();
  if (readable) readable_ = count_;
}

WideStringMap::~WideStringMap() = default;

void WideStringMap::ThrowUnreadableKey() { throw AssertionError(); }

const WideStringMap::Part& WideStringMap::PartOf(std::size_t i) const {
  const auto after = std::upper_bound(parts_.begin(), parts_.end(), i, [](std::size_t i, const Part& part) { return i < part.first; });
  return *(after - 1);
}

std::u16string WideStringMap::Key(std::size_t i) const {
  if (i >= readable_) ThrowUnreadableKey();
  const Part& part = PartOf(i);
  return part.Key(i - part.first);
}

WideStringMap::Value WideStringMap::ValueAt(const Part& part, std::size_t local) const {
  Value value;
  if (map_) {
    value.atom_ = value_atoms_[part.first + local];
  } else {
    const std::uint8_t* atom = file_.Bytes().data() + part.value_offsets[local];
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
  auto compare = [&](std::size_t i) {
    const Part& part = PartOf(i);
    const std::size_t local = i - part.first;
    return part.keys.Compare(part.starts[local], part.starts[local + 1] - 1, key);
  };
  std::size_t low = 0, high = readable_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (compare(middle) < 0) low = middle + 1;
    else high = middle;
  }
  if (low == readable_ || compare(low) != 0) return std::nullopt;
  const Part& part = PartOf(low);
  return ValueAt(part, low - part.first);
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

/*
 * Builds, copies, reads and orders the tagged values that containers hold, and tests class
 * membership by walking descriptor chains. A value sits either in the union itself or in a heap
 * block the union points to; the kind tag alone tells release, copying and comparison which, so
 * tag and union have to change together. The static makers set both, and the typed reads check the
 * tag before they touch the union. Empty String and WideString atoms have a null block, while the
 * makers of the other block kinds allocate one even for zero bytes.
 */
#include "objstream/atom.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <new>

#include "base/byte_order.h"

// The union needs eight bytes and the one-byte kind is padded to the union's alignment, so a
// further field fits only in that padding.
static_assert(sizeof(Atom) <= 16, "an atom stays small: containers hold many of them");

const TClassInfo TObject::classInfo{"TObject", nullptr, nullptr};

// Compares descriptor addresses, not names, from the object's own class up to the root, whose null
// parent ends the loop.
bool TObject::InheritsFrom(const TClassInfo& cls) const noexcept {
  for (const TClassInfo* c = &ClassInfo(); c != nullptr; c = c->parent) {
    if (c == &cls) return true;
  }
  return false;
}

// ---- storage ----

bool Atom::OwnsBlock(AtomKind kind) noexcept {
  // The list has to match the kinds that are given a block. A kind left out would never be freed,
  // and its copies would all point to one block.
  switch (kind) {
    case AtomKind::Extended:
    case AtomKind::ShortString:
    case AtomKind::PChar:
    case AtomKind::String:
    case AtomKind::Variant:
    case AtomKind::WideString:
      return true;
    default:
      return false;
  }
}

// Lays out the header, then `size` bytes for the caller to fill, then `extra` zeroed bytes that
// `size` does not count. A PChar "abc" takes the eight-byte header plus 3 + 1 bytes and records
// size 3.
Atom::Block* Atom::NewBlock(std::size_t size, std::size_t extra) {
  // The header keeps the size in 32 bits; a larger one would be cut short there, and every later
  // copy or view would lose bytes.
  if (size > UINT32_MAX) throw std::bad_alloc();
  void* memory = ::operator new(sizeof(Block) + size + extra);
  Block* block = static_cast<Block*>(memory);
  block->size = static_cast<std::uint32_t>(size);
  // The count stands for the one atom about to take the block. Only PChar atoms change it
  // afterwards.
  block->references = 1;
  if (extra != 0) std::memset(block->Data() + size, 0, extra);
  return block;
}

// PChar keeps a terminating zero after its bytes.
static std::size_t ExtraBytes(AtomKind kind) noexcept { return kind == AtomKind::PChar ? 1 : 0; }

// The kind is set last: if the allocation throws, the atom is still Integer 0 and its destructor
// frees nothing.
Atom Atom::WithBlock(AtomKind kind, const void* bytes, std::size_t size, std::size_t extra) {
  Atom atom;
  atom.value_.block = NewBlock(size, extra);
  // An empty view may carry a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (size != 0) std::memcpy(atom.value_.block->Data(), bytes, size);
  atom.kind_ = kind;
  return atom;
}

Atom Atom::UninitialisedWideString(std::size_t units, char16_t*& data) {
  Atom atom;
  atom.kind_ = AtomKind::WideString;
  if (units == 0) {
    data = nullptr;
    return atom;
  }
  // Block sizes count bytes, so 5 code units need a block of size 10.
  atom.value_.block = NewBlock(units * 2, 0);
  data = reinterpret_cast<char16_t*>(atom.value_.block->Data());
  return atom;
}

Atom Atom::UninitialisedBytes(AtomKind kind, std::size_t size, unsigned char*& data) {
  Atom atom;
  atom.kind_ = kind;
  // Only String turns zero bytes into a null block. An empty PChar still needs one, because the
  // copy constructor reaches its reference count without a null check.
  if (size == 0 && kind == AtomKind::String) {
    data = nullptr;
    return atom;
  }
  atom.value_.block = NewBlock(size, ExtraBytes(kind));
  data = atom.value_.block->Data();
  return atom;
}

// Leaves the kind and the pointer as they were, so callers must overwrite both afterwards or be
// ending the atom's life; a second call would free the block again.
void Atom::Release() noexcept {
  if (!OwnsBlock(kind_) || value_.block == nullptr) return;
  // A PChar's text goes with the last atom that refers to it; atoms of containers of both threads
  // may share it.
  if (kind_ == AtomKind::PChar &&
      std::atomic_ref<std::uint32_t>(value_.block->references).fetch_sub(1, std::memory_order_acq_rel) != 1) {
    // fetch_sub gives the count before the decrement: of two sharing atoms the first sees 2 and
    // leaves here, the second sees 1 and frees the block.
    return;
  }
  ::operator delete(value_.block);
}

void Atom::Clear() noexcept {
  Release();
  Forget();
}

// The members are first copied bit by bit, which completes the copy for kinds without a block and
// for empty strings.
Atom::Atom(const Atom& other) : value_(other.value_), kind_(other.kind_) {
  if (kind_ == AtomKind::PChar) {
    // Relaxed order is enough because the source atom already holds a reference, so the block
    // cannot go away meanwhile.
    std::atomic_ref<std::uint32_t>(value_.block->references).fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (OwnsBlock(kind_) && other.value_.block != nullptr) {
    const std::size_t size = other.value_.block->size;
    // Replaces the pointer borrowed from the source. If the allocation throws, no destructor runs
    // for this atom, so the source's block stays intact.
    value_.block = NewBlock(size, ExtraBytes(kind_));
    std::memcpy(value_.block->Data(), other.value_.block->Data(), size);
  }
}

Atom& Atom::operator=(const Atom& other) {
  if (this != &other) {
    // Copying first means that a failed allocation leaves this atom unchanged; the move afterwards
    // cannot throw.
    Atom copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Atom& Atom::operator=(Atom&& other) noexcept {
  // Without this test a self-move would free the block and leave the atom empty.
  if (this != &other) {
    Release();
    value_ = other.value_;
    kind_ = other.kind_;
    other.Forget();
  }
  return *this;
}

// Valid only for kinds that keep a block, since any other value would be taken for a pointer. The
// view points into the block and does not outlive it.
std::string_view Atom::Bytes() const noexcept {
  if (value_.block == nullptr) return {};
  return {reinterpret_cast<const char*>(value_.block->Data()), value_.block->size};
}

// ---- construction ----

Atom Atom::Integer(std::int32_t value) noexcept {
  Atom atom;
  atom.value_.integer = value;
  return atom;
}

Atom Atom::Boolean(bool value) noexcept {
  // Storing exactly 1 or 0 matters to CompareAtoms, which subtracts the bytes: two true values
  // with different bytes would not be equal.
  Atom atom;
  atom.value_.character = value ? 1 : 0;
  atom.kind_ = AtomKind::Boolean;
  return atom;
}

Atom Atom::Char(std::uint8_t value) noexcept {
  Atom atom;
  atom.value_.character = value;
  atom.kind_ = AtomKind::Char;
  return atom;
}

// The block always gets ten bytes, which AsExtended and DecodeExtended rely on when they read
// without checking a length.
Atom Atom::Extended(const ExtendedBytes& value) {
  return WithBlock(AtomKind::Extended, value.data(), value.size(), 0);
}

Atom Atom::ShortString(std::string_view text) {
  if (text.size() > 255) throw DException("A short string holds at most 255 characters.");
  return WithBlock(AtomKind::ShortString, text.data(), text.size(), 0);
}

Atom Atom::Pointer(void* pointer) noexcept {
  Atom atom;
  atom.value_.pointer = pointer;
  atom.kind_ = AtomKind::Pointer;
  return atom;
}

Atom Atom::PChar(std::string_view text) {
  // Text "ab", a zero, "cd" is kept as "ab" with size 2, so the recorded size agrees with the
  // terminator. Each call makes a new text, so two atoms made from equal characters compare as
  // different; only copies are equal.
  const std::size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  return WithBlock(AtomKind::PChar, text.data(), text.size(), 1);
}

Atom Atom::Object(TObject* object) noexcept {
  Atom atom;
  atom.value_.object = object;
  atom.kind_ = AtomKind::Object;
  return atom;
}

Atom Atom::Class(const TClassInfo* cls) noexcept {
  Atom atom;
  atom.value_.classRef = cls;
  atom.kind_ = AtomKind::Class;
  return atom;
}

Atom Atom::WideChar(char16_t value) noexcept {
  Atom atom;
  atom.value_.wideChar = value;
  atom.kind_ = AtomKind::WideChar;
  return atom;
}

Atom Atom::PWideChar(const char16_t* text) noexcept {
  Atom atom;
  atom.value_.pWideChar = text;
  atom.kind_ = AtomKind::PWideChar;
  return atom;
}

Atom Atom::String(std::string_view text) {
  // The null block is what ValueIsZero looks for, so AsObject gives none for an empty string.
  if (text.empty()) {
    Atom atom;
    atom.kind_ = AtomKind::String;
    return atom;
  }
  return WithBlock(AtomKind::String, text.data(), text.size(), 0);
}

Atom Atom::Currency(std::int64_t amount) noexcept {
  Atom atom;
  atom.value_.currency = amount;
  atom.kind_ = AtomKind::Currency;
  return atom;
}

Atom Atom::Variant(std::string_view bytes) {
  return WithBlock(AtomKind::Variant, bytes.data(), bytes.size(), 0);
}

Atom Atom::Interface(void* pointer) noexcept {
  Atom atom;
  atom.value_.pointer = pointer;
  atom.kind_ = AtomKind::Interface;
  return atom;
}

Atom Atom::WideString(std::u16string_view text) {
  if (text.empty()) {
    Atom atom;
    atom.kind_ = AtomKind::WideString;
    return atom;
  }
  return WithBlock(AtomKind::WideString, text.data(), text.size() * 2, 0);
}

// ---- typed reads ----

void Atom::Require(AtomKind kind) const {
  if (kind_ != kind) throw AssertionError();
}

// The zero value: what an empty string or a missing reference looks like. Atoms with owned
// storage of a fixed size (and Currency, whose amount stands for such storage) never have it.
bool Atom::ValueIsZero() const noexcept {
  // PChar, ShortString and Variant fall to the default, so they do not count as zero even when
  // they hold no bytes.
  switch (kind_) {
    case AtomKind::Integer: return value_.integer == 0;
    case AtomKind::Boolean: return value_.character == 0;
    case AtomKind::Char: return value_.character == 0;
    case AtomKind::WideChar: return value_.wideChar == 0;
    case AtomKind::Pointer:
    case AtomKind::Interface: return value_.pointer == nullptr;
    case AtomKind::Object: return value_.object == nullptr;
    case AtomKind::Class: return value_.classRef == nullptr;
    case AtomKind::PWideChar: return value_.pWideChar == nullptr;
    case AtomKind::String:
    case AtomKind::WideString: return value_.block == nullptr;
    default: return false;
  }
}

std::string Atom::AsString() const { return std::string(StringView()); }

std::u16string Atom::AsWideString() const { return std::u16string(WideStringView()); }

// A null Object is returned as it is. Of the other kinds, Integer 0 gives none and Integer 5
// throws.
TObject* Atom::AsObject() const {
  if (kind_ == AtomKind::Object) return value_.object;
  if (ValueIsZero()) return nullptr;
  throw AssertionError();
}

std::string_view Atom::StringView() const {
  Require(AtomKind::String);
  return Bytes();
}

std::u16string_view Atom::WideStringView() const {
  Require(AtomKind::WideString);
  if (value_.block == nullptr) return {};
  return {reinterpret_cast<const char16_t*>(value_.block->Data()), value_.block->size / 2};
}

std::int32_t Atom::AsInteger() const {
  Require(AtomKind::Integer);
  return value_.integer;
}

bool Atom::AsBoolean() const {
  Require(AtomKind::Boolean);
  return value_.character != 0;
}

std::uint8_t Atom::AsChar() const {
  Require(AtomKind::Char);
  return value_.character;
}

ExtendedBytes Atom::AsExtended() const {
  Require(AtomKind::Extended);
  ExtendedBytes bytes{};
  std::memcpy(bytes.data(), value_.block->Data(), bytes.size());
  return bytes;
}

std::string_view Atom::AsShortString() const {
  Require(AtomKind::ShortString);
  return Bytes();
}

std::string_view Atom::AsPChar() const {
  Require(AtomKind::PChar);
  return Bytes();
}

void* Atom::AsPointer() const {
  Require(AtomKind::Pointer);
  return value_.pointer;
}

const TClassInfo* Atom::AsClass() const {
  Require(AtomKind::Class);
  return value_.classRef;
}

char16_t Atom::AsWideChar() const {
  Require(AtomKind::WideChar);
  return value_.wideChar;
}

const char16_t* Atom::AsPWideChar() const {
  Require(AtomKind::PWideChar);
  return value_.pWideChar;
}

std::int64_t Atom::AsCurrency() const {
  Require(AtomKind::Currency);
  return value_.currency;
}

std::string_view Atom::AsVariant() const {
  Require(AtomKind::Variant);
  return Bytes();
}

void* Atom::AsInterface() const {
  Require(AtomKind::Interface);
  return value_.pointer;
}

// ---- comparison ----

namespace {

// Subtracting instead could overflow, as with the lowest 32-bit integer and 1.
template <class T>
int Sign(T left, T right) {
  return (left > right) - (left < right);
}

int CompareAddresses(const void* left, const void* right) {
  // std::less orders unrelated pointers consistently, which the built-in operator does not
  // promise.
  const std::less<const void*> less;
  return less(right, left) - less(left, right);
}

int CompareBytes(std::string_view left, std::string_view right) {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  if (common != 0) {
    const int c = std::memcmp(left.data(), right.data(), common);  // compares bytes unsigned
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // Reached when the shared prefix is equal, so "ab" comes before "abc", while "b" against "abc"
  // was already decided by its first byte.
  return Sign(left.size(), right.size());
}

// 80-bit extended reals (sign bit, 15-bit exponent, 64-bit mantissa with an explicit integer
// bit), compared by value without relying on the host's long double. The order must be total for
// the ordered containers: every NaN comes after every number and NaNs are equal to each other;
// -0 equals +0, and encodings of one value (denormals written with the integer bit, unnormals)
// are equal.
struct ExtendedValue {
  bool nan;
  int sign;           // -1, 0 or 1: the sign of the value
  int exponent;       // of the normalised mantissa; INT_MAX for infinity
  std::uint64_t mantissa;  // normalised: the top bit set (0 for zero and infinity)
};

ExtendedValue DecodeExtended(const unsigned char* bytes) {
  std::uint64_t mantissa = byte_order::GetU64(bytes);
  const std::uint16_t signExp = byte_order::GetU16(bytes + 8);
  const bool negative = (signExp & 0x8000) != 0;
  const int biased = signExp & 0x7FFF;
  // The highest exponent marks infinity or NaN. The integer bit is masked out, so only the lower
  // 63 bits tell them apart.
  if (biased == 0x7FFF) {
    if ((mantissa & 0x7FFFFFFFFFFFFFFFull) != 0) return {true, 0, 0, 0};
    // INT_MAX is above every finite exponent, so infinity needs no special case in
    // CompareExtended.
    return {false, negative ? -1 : 1, INT_MAX, 0};
  }
  // Drops the sign, making both zeros equal, and keeps a shift by all 64 bits, which is undefined,
  // from happening below.
  if (mantissa == 0) return {false, 0, 0, 0};
  // A biased exponent of 0 scales like 1; the mantissa is shifted until its top bit is set.
  const int shift = std::countl_zero(mantissa);
  mantissa <<= shift;
  // Each shift to the left lowers the exponent by one. Biased 16384 with only bit 62 set becomes
  // 16383 with the top bit set, the same as the usual encoding of 1.0.
  return {false, negative ? -1 : 1, (biased == 0 ? 1 : biased) - shift, mantissa};
}

int CompareExtended(const unsigned char* left, const unsigned char* right) {
  const ExtendedValue l = DecodeExtended(left);
  const ExtendedValue r = DecodeExtended(right);
  // With one NaN its side is the greater; with two the result is 0.
  if (l.nan || r.nan) return Sign(l.nan, r.nan);
  if (l.sign != r.sign) return Sign(l.sign, r.sign);
  int magnitude = Sign(l.exponent, r.exponent);
  if (magnitude == 0) magnitude = Sign(l.mantissa, r.mantissa);
  // Among negatives the larger magnitude is the smaller value: -2 against -1 gives magnitude 1 and
  // so returns -1.
  return l.sign < 0 ? -magnitude : magnitude;
}

}  // namespace

int CompareAtoms(const Atom& left, const Atom& right) {
  // Tested before the kinds are compared, so a Variant throws even against an atom of another
  // kind.
  if (left.kind_ == AtomKind::Variant || right.kind_ == AtomKind::Variant) {
    throw DException("variant type comparisons not implemented yet");
  }
  // Reading one atom as another kind would reinterpret its value; atoms of different kinds
  // are ordered by kind instead.
  if (left.kind_ != right.kind_) return static_cast<int>(left.kind_) - static_cast<int>(right.kind_);
  // Both kinds are equal from here on, so the same union member is the valid one on both sides.
  const Atom::Value& l = left.value_;
  const Atom::Value& r = right.value_;
  switch (left.kind_) {
    case AtomKind::Integer: return Sign(l.integer, r.integer);
    case AtomKind::Boolean:
    case AtomKind::Char: return static_cast<int>(l.character) - static_cast<int>(r.character);
    case AtomKind::WideChar: return static_cast<int>(l.wideChar) - static_cast<int>(r.wideChar);
    case AtomKind::Extended: return CompareExtended(l.block->Data(), r.block->Data());
    case AtomKind::ShortString:
    case AtomKind::String: return CompareBytes(left.Bytes(), right.Bytes());
    case AtomKind::PChar: return CompareAddresses(l.block, r.block);
    case AtomKind::Currency: return Sign(l.currency, r.currency);
    case AtomKind::Pointer:
    case AtomKind::Interface: return CompareAddresses(l.pointer, r.pointer);
    case AtomKind::Object: return CompareAddresses(l.object, r.object);
    case AtomKind::Class: return CompareAddresses(l.classRef, r.classRef);
    case AtomKind::PWideChar: return CompareAddresses(l.pWideChar, r.pWideChar);
    case AtomKind::WideString: {
      // Compares code units, not code points, so a surrogate pair sorts before U+FF5E. The result
      // may be of any size and is reduced to its sign.
      const int c = left.WideStringView().compare(right.WideStringView());
      return (c > 0) - (c < 0);
    }
    case AtomKind::Variant: break;
  }
  return 0;
}

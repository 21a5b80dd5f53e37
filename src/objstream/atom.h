// The root object class and the atom, the tagged value that containers hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors.h"

class TObject;

// Describes one class of the TObject family: its name (as persisted in object stream files), its
// parent and how the object stream reader makes a fresh instance of it. Each class has exactly
// one descriptor, so class identity is the descriptor's address.
struct TClassInfo {
  std::string_view name;
  const TClassInfo* parent;                // none for the root class
  std::unique_ptr<TObject> (*create)();    // none for classes that cannot be instantiated
};

// The root of every persistable class. Objects have identity: they are neither copied nor moved.
class TObject {
 public:
  static const TClassInfo classInfo;  // "TObject"

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The descriptor of the object's own class. A derived class overrides this to return its own
  // static `classInfo`; one that does not reports the nearest ancestor that does.
  virtual const TClassInfo& ClassInfo() const noexcept { return classInfo; }

  // True when the object's class is `cls` or derives from it.
  bool InheritsFrom(const TClassInfo& cls) const noexcept;
  // The name of the object's own class.
  std::string_view ClassName() const noexcept { return ClassInfo().name; }
};

// The object as a T when its class is T or derives from T, else none. T names its descriptor as
// `T::classInfo`.
template <class T>
T* ObjectAs(TObject* object) noexcept {
  return object != nullptr && object->InheritsFrom(T::classInfo) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* ObjectAs(const TObject* object) noexcept {
  return object != nullptr && object->InheritsFrom(T::classInfo) ? static_cast<const T*>(object)
                                                                 : nullptr;
}

// Takes ownership as a T when the object is a T (or derives from it). Otherwise returns none and
// leaves `object` as it was.
template <class T>
std::unique_ptr<T> TakeObjectAs(std::unique_ptr<TObject>& object) noexcept {
  if (ObjectAs<T>(object.get()) == nullptr) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

// The error of the containers and of atom comparison.
class DException : public Error {
 public:
  using Error::Error;
};

// What an atom holds. The numbers are persisted as the atom's tag in object stream files.
enum class AtomKind : std::uint8_t {
  Integer = 0,       // signed 32-bit integer; the empty atom is Integer 0
  Boolean = 1,
  Char = 2,          // 8-bit character
  Extended = 3,      // 80-bit extended real, kept as its 10 bytes (owned)
  ShortString = 4,   // up to 255 8-bit characters (owned)
  Pointer = 5,       // untyped pointer, not owned
  PChar = 6,         // zero-terminated 8-bit string; copies of the atom share one text (below)
  Object = 7,        // object reference, never owned
  Class = 8,         // class reference
  WideChar = 9,      // one UTF-16 code unit
  PWideChar = 10,    // zero-terminated UTF-16 string, not owned
  String = 11,       // 8-bit string with a length (owned)
  Currency = 12,     // 64-bit currency amount
  Variant = 13,      // opaque variant bytes (owned); cannot be compared or streamed
  Interface = 14,    // interface reference, not owned
  WideString = 15,   // UTF-16 string with a length (owned)
};

// The 10 bytes of an 80-bit extended real, little-endian as persisted.
using ExtendedBytes = std::array<std::uint8_t, 10>;

// One value held by a container. Copying an atom gives it its own copy of any text or other
// storage that it owns; objects, pointers and class references are copied as references. A PChar
// stands for a reference to a zero-terminated text: its copies refer to the same text, which the
// last of them releases, and it is compared by that reference. Sixteen bytes; moving is cheap and
// never throws.
//
// Typed reads (`As...`) require the matching kind and otherwise throw AssertionError
// ("Assertion failure"); `AsObject` also accepts any atom whose value is zero.
class Atom {
 public:
  // The empty atom: kind Integer, value 0.
  Atom() noexcept { value_.raw = 0; }
  Atom(const Atom& other);
  Atom(Atom&& other) noexcept : value_(other.value_), kind_(other.kind_) { other.Forget(); }
  Atom& operator=(const Atom& other);
  Atom& operator=(Atom&& other) noexcept;
  ~Atom() { Release(); }

  static Atom Integer(std::int32_t value) noexcept;
  static Atom Boolean(bool value) noexcept;
  static Atom Char(std::uint8_t value) noexcept;
  static Atom Extended(const ExtendedBytes& value);
  // Throws DException when the text is longer than 255 characters.
  static Atom ShortString(std::string_view text);
  static Atom Pointer(void* pointer) noexcept;
  // Keeps a copy of the text; the text ends at its first zero byte.
  static Atom PChar(std::string_view text);
  static Atom Object(TObject* object) noexcept;
  static Atom Class(const TClassInfo* cls) noexcept;
  static Atom WideChar(char16_t value) noexcept;
  static Atom PWideChar(const char16_t* text) noexcept;
  static Atom String(std::string_view text);
  static Atom Currency(std::int64_t amount) noexcept;
  static Atom Variant(std::string_view bytes);
  static Atom Interface(void* pointer) noexcept;
  static Atom WideString(std::u16string_view text);

  AtomKind Kind() const noexcept { return kind_; }
  // True for the empty atom (kind Integer, value 0).
  bool IsEmpty() const noexcept { return kind_ == AtomKind::Integer && value_.integer == 0; }
  // Releases the owned storage and makes this the empty atom. A referred object stays.
  void Clear() noexcept;

  // Kind String: the 8-bit string.
  std::string AsString() const;
  // Kind WideString: the wide string.
  std::u16string AsWideString() const;
  // Kind Object: the object, or none. Any atom whose value is zero (the empty atom, an empty
  // string) gives none as well.
  TObject* AsObject() const;

  // The same checks as AsString / AsWideString, without copying the text; the view is valid
  // while the atom is neither changed nor destroyed.
  std::string_view StringView() const;
  std::u16string_view WideStringView() const;

  std::int32_t AsInteger() const;
  bool AsBoolean() const;
  std::uint8_t AsChar() const;
  ExtendedBytes AsExtended() const;
  std::string_view AsShortString() const;
  std::string_view AsPChar() const;  // without the terminating zero
  void* AsPointer() const;
  const TClassInfo* AsClass() const;
  char16_t AsWideChar() const;
  const char16_t* AsPWideChar() const;
  std::int64_t AsCurrency() const;
  std::string_view AsVariant() const;
  void* AsInterface() const;

 private:
  friend class TObjStream;
  friend int CompareAtoms(const Atom& left, const Atom& right);

  // Owned storage: a byte count followed by the bytes (and a zero byte for PChar).
  struct Block {
    std::uint32_t size;
    std::uint32_t references;  // PChar: the atoms that share the block (changed atomically)
    unsigned char* Data() noexcept { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* Data() const noexcept {
      return reinterpret_cast<const unsigned char*>(this + 1);
    }
  };
  union Value {
    std::int32_t integer;
    std::uint8_t character;  // Char, and Boolean as its byte (0 false, anything else true)
    char16_t wideChar;
    std::int64_t currency;
    void* pointer;
    TObject* object;
    const TClassInfo* classRef;
    const char16_t* pWideChar;
    Block* block;  // Extended, ShortString, PChar, String, Variant, WideString; none when empty
    std::uint64_t raw;
  };

  static bool OwnsBlock(AtomKind kind) noexcept;
  static Block* NewBlock(std::size_t size, std::size_t extra);
  static Atom WithBlock(AtomKind kind, const void* bytes, std::size_t size, std::size_t extra);
  // A wide string of `units` code units whose text the caller fills in through `data`.
  static Atom UninitialisedWideString(std::size_t units, char16_t*& data);
  // A String (or PChar, Variant) of `size` bytes whose bytes the caller fills in through `data`.
  static Atom UninitialisedBytes(AtomKind kind, std::size_t size, unsigned char*& data);
  std::string_view Bytes() const noexcept;
  bool ValueIsZero() const noexcept;
  void Require(AtomKind kind) const;
  void Release() noexcept;
  void Forget() noexcept {
    value_.raw = 0;
    kind_ = AtomKind::Integer;
  }

  Value value_;
  AtomKind kind_ = AtomKind::Integer;
};

// The default order of the ordered containers: negative, zero or positive. Atoms of the same kind
// compare by value (see below); atoms of different kinds compare by their kind numbers. Comparing
// a Variant throws DException "variant type comparisons not implemented yet".
//   Integer: numerically. Boolean, Char: the difference of the unsigned byte values. WideChar:
//   the difference of the code units. Pointer, PChar, Object, Class, PWideChar, Interface: by
//   address (a PChar by its text's, which its copies share). Extended: numerically, every NaN
//   after every number and NaNs equal to each other. Currency: as signed 64-bit integers.
//   String, ShortString: byte by byte, bytes unsigned, a prefix before the longer string (no
//   locale, case significant).
//   WideString: -1, 0 or 1, code unit by code unit, code units unsigned, a prefix first.
int CompareAtoms(const Atom& left, const Atom& right);

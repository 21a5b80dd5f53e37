#include "objstream/ObjStream.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <unordered_set>

#include "base/byte_order.h"
#include "base/native_file.h"

namespace {

// ReadRecord tests for this value before the index range, so it means null although it is not
// negative.
constexpr std::int32_t kNoObjectReference = 2147483647;
constexpr std::int32_t kNewObjectReference = -1;
constexpr const char* kFixedReadFailed = "Fixed read failed -- incorrect number of bytes read.";
// Text bodies longer than this are read in pieces of this size, so that a damaged length field
// cannot make the reader allocate more than the input holds.
constexpr std::size_t kTextPiece = 64 * 1024;
// Records nested deeper than this (objects in atoms in objects ...) are refused rather than
// exhausting the stack: by the reader on a damaged file, by the writer on a chain the reader
// would refuse or on a cycle written without reference tracking.
constexpr int kMaxRecordDepth = 1000;
constexpr const char* kNestedTooDeeply = "Object records nested too deeply.";

// The process-wide registration list; made by the first registration, released at process end.
std::unique_ptr<std::vector<TStreamRegistration>> registrations;

// The stream holds only the class name, so reading searches by name while writing searches by the
// address of the class info. If two entries share a name, the earlier one is found.
const TStreamRegistration* FindRegistrationByName(std::string_view name) {
  if (!registrations) return nullptr;
  for (const TStreamRegistration& r : *registrations) {
    if (r.classRef->name == name) return &r;
  }
  return nullptr;
}

// The pattern with its "%s" replaced by the argument.
std::string Formatted(std::string_view pattern, std::string_view argument) {
  // Only the first "%s" is replaced, and the argument is copied as plain text: "Unknown atom tag
  // (%s)." with "10 00" gives "Unknown atom tag (10 00)."
  const std::size_t at = pattern.find("%s");
  if (at == std::string_view::npos) return std::string(pattern);
  std::string text;
  text.reserve(pattern.size() + argument.size());
  text.append(pattern.substr(0, at)).append(argument).append(pattern.substr(at + 2));
  return text;
}

using byte_order::GetLittleEndian;
using byte_order::PutLittleEndian;

}  // namespace

// ---- registrations ----

void RegisterStreamable(const TClassInfo& cls, StoreLoadProc storeLoad, std::int32_t version) {
  if (!registrations) registrations = std::make_unique<std::vector<TStreamRegistration>>();
  // Duplicates are not rejected; lookups return the first match. Growth can move the entries, so a
  // pointer from FindRegistration may not survive another registration. A store/load procedure
  // must therefore not register classes while a record is in progress.
  registrations->push_back(TStreamRegistration{&cls, storeLoad, version});
}

const TStreamRegistration* FindRegistration(const TClassInfo& cls) {
  if (!registrations) return nullptr;
  for (const TStreamRegistration& r : *registrations) {
    if (r.classRef == &cls) return &r;
  }
  return nullptr;
}

// Returns a copy, so the caller's list is unaffected by later registrations or a release.
std::vector<TStreamRegistration> StreamRegistrations() {
  return registrations ? *registrations : std::vector<TStreamRegistration>{};
}

void ReleaseRegistrations() noexcept { registrations.reset(); }

// ---- TStreamAdapter ----

TStreamAdapter::TStreamAdapter(std::unique_ptr<TStream> inner) noexcept
    : owned_(std::move(inner)), inner_(*owned_) {}

std::size_t TStreamAdapter::Read(void* buffer, std::size_t count) { return inner_.Read(buffer, count); }

std::size_t TStreamAdapter::Write(const void* buffer, std::size_t count) {
  return inner_.Write(buffer, count);
}

std::int64_t TStreamAdapter::Seek(std::int64_t offset, SeekOrigin origin) {
  return inner_.Seek(offset, origin);
}

void TStreamAdapter::SetSize(std::int64_t size) { inner_.SetSize(size); }

// ---- TBufferedInputStream ----

TBufferedInputStream::TBufferedInputStream(std::unique_ptr<TStream> source, std::int32_t blockSize)
    : TStreamAdapter(std::move(source)), block_size_(std::max<std::int32_t>(blockSize, 1)) {}

TBufferedInputStream::TBufferedInputStream(TStream& source, std::int32_t blockSize)
    : TStreamAdapter(source), block_size_(std::max<std::int32_t>(blockSize, 1)) {}

// Overwrites the buffer, so it may run only once every buffered byte has been taken. False means
// that the source delivered nothing.
bool TBufferedInputStream::Refill() {
  buffer_.resize(static_cast<std::size_t>(block_size_));
  buffer_pos_ = 0;
  buffer_end_ = Inner().Read(buffer_.data(), buffer_.size());
  return buffer_end_ != 0;
}

// Copies from the buffer and refills it until the request is met or the source ends, which gives a
// short count and no error. With an empty buffer, a block size of 4096 and a source that fills its
// blocks, a request for 5000 bytes copies 4096, refills, and copies 904.
std::size_t TBufferedInputStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t total = 0;
  while (count > 0) {
    const std::size_t take = std::min(count, buffer_end_ - buffer_pos_);
    if (take != 0) {
      std::memcpy(out + total, buffer_.data() + buffer_pos_, take);
      buffer_pos_ += take;
      total += take;
      count -= take;
    }
    if (count > 0 && !Refill()) break;
  }
  consumed_ += static_cast<std::int64_t>(total);
  return total;
}

std::size_t TBufferedInputStream::Write(const void*, std::size_t) {
  throw Error("Can't write to buffered input stream.");
}

std::int64_t TBufferedInputStream::Seek(std::int64_t offset, SeekOrigin origin) {
  // The position is the number of bytes handed to callers, not the source's own position, which
  // runs ahead by what is still buffered. After a first read of 10 bytes the answer is 10, even if
  // a whole block was fetched.
  if (offset == 0 && origin == SeekOrigin::Current) return consumed_;
  throw Error("Can't seek in buffered input stream.");
}

void TBufferedInputStream::SetSize(std::int64_t) { throw Error("Can't set size of buffered input stream."); }

// Bytes already buffered stay readable; the new size takes effect at the next Refill. The minimum
// of 1 matters because a buffer of size zero would fetch nothing and look like the end of the
// input.
void TBufferedInputStream::SetBlockSize(std::int32_t blockSize) { block_size_ = std::max<std::int32_t>(blockSize, 1); }

// ---- TObjStream ----

TObjStream::TObjStream(std::unique_ptr<TStream> stream, TObjStreamOptions options)
    : TStreamAdapter(std::move(stream)), options_(options) {}

TObjStream::TObjStream(TStream& stream, TObjStreamOptions options) : TStreamAdapter(stream), options_(options) {}

// Read may deliver fewer bytes than asked, so it is repeated until n are there or it returns zero.
// A request for zero bytes succeeds without touching the stream, which empty short strings rely
// on.
void TObjStream::ReadExact(void* buffer, std::size_t n) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    const std::size_t r = Read(out + got, n - got);
    if (r == 0) break;
    got += r;
  }
  if (got != n) throw TObjStreamException(kFixedReadFailed);
}

void TObjStream::WriteInt32(std::int32_t value) {
  unsigned char bytes[4];
  // The cast to unsigned gives negative numbers a fixed byte pattern: -1 is written as FF FF FF
  // FF, and 2147483647 as FF FF FF 7F.
  PutLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
  Write(bytes, 4);
}

std::int32_t TObjStream::ReadInt32() {
  unsigned char bytes[4];
  ReadExact(bytes, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLittleEndian(bytes, 4)));
}

void TObjStream::WriteObjectRecord(const TObject* object) {
  // The same bound as the reader's, counted the same way: every record, a null one included.
  if (write_depth_ >= kMaxRecordDepth) throw TObjStreamException(kNestedTooDeeply);
  // Depth 0 means a call from outside any record; nested calls arrive through object atoms. With
  // the limit of 1000, depths 0 to 999 pass and a record nested one deeper is refused.
  const bool outermost = write_depth_ == 0;
  const std::size_t references_before = reference_list_.size();
  ++write_depth_;
  try {
    WriteRecord(object);
    --write_depth_;
  } catch (...) {
    --write_depth_;
    // Nested levels only restore the depth and pass the exception on. The rollback covers the
    // stream's reference bookkeeping; bytes already written stay in the inner stream.
    if (outermost) {
      // Objects whose records were not completed are not known to the stream afterwards.
      for (std::size_t i = references_before; i < reference_list_.size(); ++i)
        reference_index_.erase(reference_list_[i]);
      reference_list_.resize(references_before);
    }
    throw;
  }
}

// With tracking, a record starts with an int32 reference, and a null or known object ends there.
// Otherwise a length byte, the class name and the class parts follow. Without tracking, the length
// byte comes first and null is a single zero byte; an object referred to twice is then written
// twice and read back as two objects.
void TObjStream::WriteRecord(const TObject* object) {
  const bool track = options_.TrackReferences;
  if (object == nullptr) {
    if (track) {
      WriteInt32(kNoObjectReference);
    } else {
      const unsigned char none = 0;
      Write(&none, 1);
    }
    return;
  }
  const TClassInfo& cls = object->ClassInfo();
  const TStreamRegistration* own = FindRegistration(cls);
  if (own == nullptr) throw TObjStreamException(Formatted("Trying to write unregistered class (%s).", cls.name));
  // The length must fit one byte, and a length of zero would be read back as a null object.
  if (cls.name.empty() || cls.name.size() > 255) {
    throw TObjStreamException(Formatted("Class name cannot be written (%s).", cls.name));
  }
  if (track) {
    const auto known = reference_index_.find(object);
    if (known != reference_index_.end()) {
      WriteInt32(known->second);
      return;
    }
    WriteInt32(kNewObjectReference);
    // The object is entered before its payload is written, so a reference back to it from inside
    // becomes a number instead of endless recursion. If A holds B and B holds A, a new stream
    // writes -1 for A, -1 for B and then 0. The key is the address, so written objects must stay
    // alive as long as the stream is in use.
    reference_index_.emplace(object, static_cast<std::int32_t>(reference_list_.size()));
    reference_list_.push_back(object);
  }
  const unsigned char length = static_cast<unsigned char>(cls.name.size());
  Write(&length, 1);
  Write(cls.name.data(), cls.name.size());
  // The store procedures only read the object; they share one signature with the load side.
  TObject& target = const_cast<TObject&>(*object);
  bool continueWalk = true;
  for (const TClassInfo* c = &cls; c != nullptr && continueWalk; c = c->parent) {
    const TStreamRegistration* r = c == &cls ? own : FindRegistration(*c);
    // An unregistered parent leaves nothing in the record, and the reader skips it by the same
    // test. If C derives from B and B from A, with only C and A registered, the record holds C's
    // part and then A's. Registering B later changes the layout, and records written before no
    // longer match.
    if (r == nullptr) continue;
    WriteInt32(r->version);
    continueWalk = true;
    // Without a procedure the version stands alone as the class's part. A procedure that sets
    // continueWalk to false ends the record here, and must do the same when loading.
    if (r->storeLoad != nullptr) r->storeLoad(target, *this, true, r->version, continueWalk);
  }
}

TRecordObject TObjStream::ReadObjectRecord() {
  if (read_depth_ >= kMaxRecordDepth) throw TObjStreamException(kNestedTooDeeply);
  const bool outermost = read_depth_ == 0;
  const std::size_t references_before = reference_list_.size();
  ++read_depth_;
  try {
    TRecordObject read = ReadRecord();
    --read_depth_;
    if (outermost) FreeUnreachable(read.Get());  // the rest is the caller's, with the object that holds it
    return read;
  } catch (...) {
    --read_depth_;
    if (outermost) {
      // Nothing of a failed read reaches the caller. The records in progress have freed their
      // objects as they unwound; what they had handed to object atoms is freed here.
      for (auto it = referred_.rbegin(); it != referred_.rend(); ++it) delete *it;
      referred_.clear();
      reference_list_.resize(references_before);
    }
    throw;
  }
}

namespace {

// Takes every byte and keeps none: a write through it only walks the objects.
class TDiscardStream : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
  void SetSize(std::int64_t) override {}
};

}  // namespace

void TObjStream::FreeUnreachable(const TObject* root) {
  std::vector<TObject*> made = std::move(referred_);
  referred_.clear();
  if (made.empty()) return;
  // The objects a write of the root reaches, each once (the write tracks references).
  std::unordered_set<const TObject*> reachable;
  try {
    TDiscardStream discard;
    TObjStream walk(discard, {.TrackReferences = true});
    walk.WriteObjectRecord(root);
    reachable.insert(walk.ReferenceList().begin(), walk.ReferenceList().end());
  } catch (const std::exception&) {
    return;  // a graph the writer refuses stays as it was read
  }
  for (TObject* object : made) {
    if (reachable.contains(object)) continue;
    // A later read on this stream that names the freed object by its index reads no object.
    std::replace(reference_list_.begin(), reference_list_.end(), static_cast<const TObject*>(object),
                 static_cast<const TObject*>(nullptr));
    delete object;
  }
}

// Has three outcomes: an empty result for null, a pointer without ownership for an object already
// in the stream, or a newly made object that the result owns.
TRecordObject TObjStream::ReadRecord() {
  if (options_.TrackReferences) {
    const std::int32_t reference = ReadInt32();
    if (reference == kNoObjectReference) return {};
    if (reference >= 0 && static_cast<std::size_t>(reference) < reference_list_.size()) {
      // The object may still be loading, when the reference comes from inside its own payload. It
      // must not have been freed by whoever received it from an earlier read.
      return {nullptr, const_cast<TObject*>(reference_list_[static_cast<std::size_t>(reference)])};
    }
  }
  unsigned char length = 0;
  ReadExact(&length, 1);
  // A zero length is how the untracked form writes null.
  if (length == 0) return {};
  char name[255];
  ReadExact(name, length);
  const std::string_view className(name, length);
  const TStreamRegistration* registration = FindRegistrationByName(className);
  if (registration == nullptr) throw Error(Formatted("Cannot read - unregistered class (%s).", className));
  if (registration->classRef->create == nullptr) {
    throw Error(Formatted("Cannot read - abstract class (%s).", className));
  }
  std::unique_ptr<TObject> object = registration->classRef->create();
  // Entered before loading, as in WriteRecord, so that both sides number alike. If it were added
  // after the payload, nested objects would take the lower numbers and references would lead to
  // the wrong objects.
  if (options_.TrackReferences) reference_list_.push_back(object.get());

  bool continueWalk = true;
  const std::int32_t version = ReadInt32();
  if (registration->storeLoad != nullptr) {
    // The procedure gets the version found in the stream, not the registered one, so it can
    // recognise data of another layout.
    registration->storeLoad(*object, *this, false, version, continueWalk);
  }
  // Follows the writer's walk through the parents: each registered class has a version here even
  // when it has no procedure, so the number is read in any case.
  for (const TClassInfo* c = registration->classRef->parent; c != nullptr && continueWalk; c = c->parent) {
    const TStreamRegistration* r = FindRegistration(*c);
    if (r == nullptr) continue;
    const std::int32_t partVersion = ReadInt32();
    if (r->storeLoad != nullptr) r->storeLoad(*object, *this, false, partVersion, continueWalk);
  }
  return {std::move(object), nullptr};
}

// ---- atoms ----

void TObjStream::TransferAtom(Atom& atom, bool writing) {
  if (writing) {
    WriteAtom(atom);
  } else {
    ReadAtom(atom);
  }
}

void TObjStream::WriteAtom(const Atom& atom) {
  const AtomKind kind = atom.Kind();
  // Every atom starts with its kind and a zero byte; an integer atom thus takes 6 bytes and the
  // string "abc" 2 + 4 + 3 = 9. For a kind that cannot be streamed, the tag is already written
  // when the exception is thrown.
  const unsigned char tag[2] = {static_cast<unsigned char>(kind), 0};
  Write(tag, 2);
  unsigned char bytes[8];
  auto writeCounted = [this](std::string_view body) {
    // The limit keeps the length from turning negative in its int32 field, as the reader takes a
    // negative length as empty.
    if (body.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw TObjStreamException("Text too long for an object stream.");
    }
    WriteInt32(static_cast<std::int32_t>(body.size()));
    if (!body.empty()) Write(body.data(), body.size());
  };
  switch (kind) {
    case AtomKind::Integer:
      WriteInt32(atom.value_.integer);
      break;
    case AtomKind::Boolean:
    case AtomKind::Char:
      Write(&atom.value_.character, 1);
      break;
    case AtomKind::Extended:
      Write(atom.Bytes().data(), 10);
      break;
    case AtomKind::ShortString: {
      const std::string_view text = atom.Bytes();
      // The length has a single byte, so this relies on a short string holding at most 255 bytes.
      bytes[0] = static_cast<unsigned char>(text.size());
      Write(bytes, 1);
      if (!text.empty()) Write(text.data(), text.size());
      break;
    }
    case AtomKind::Pointer: throw TObjStreamException("Can't stream raw pointers.");
    case AtomKind::PChar: writeCounted(atom.Bytes()); break;
    case AtomKind::Object: WriteObjectRecord(atom.value_.object); break;
    case AtomKind::Class: throw TObjStreamException("Can't write class objects.");
    case AtomKind::WideChar:
      PutLittleEndian(bytes, atom.value_.wideChar, 2);
      Write(bytes, 2);
      break;
    case AtomKind::PWideChar: throw TObjStreamException("Pointers to wide char not supported yet.");
    case AtomKind::String: writeCounted(atom.Bytes()); break;
    case AtomKind::Currency:
      PutLittleEndian(bytes, static_cast<std::uint64_t>(atom.value_.currency), 8);
      Write(bytes, 8);
      break;
    case AtomKind::Variant: throw TObjStreamException("Variant not supported yet.");
    case AtomKind::Interface: throw TObjStreamException("Interface not supported yet.");
    case AtomKind::WideString: {
      // The length field counts bytes, not characters: three UTF-16 units are written with a
      // length of 6.
      const std::u16string_view text = atom.WideStringView();
      if constexpr (std::endian::native == std::endian::little) {
        writeCounted(atom.Bytes());
      } else {
        std::string le(text.size() * 2, '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
          PutLittleEndian(reinterpret_cast<unsigned char*>(&le[2 * i]), text[i], 2);
        }
        writeCounted(le);
      }
      break;
    }
  }
}

// Reads a text body of n bytes into the atom that make(n, data) creates. Bodies longer than one
// piece are first gathered piece by piece as the input delivers them.
template <class Make>
Atom TObjStream::ReadBody(std::size_t n, Make make) {
  unsigned char* data = nullptr;
  if (n <= kTextPiece) {
    Atom body = make(n, data);
    if (n != 0) ReadExact(data, n);
    return body;
  }
  std::string pieces;
  // A length of 150000 is read as 65536, 65536 and 18928 bytes. If the input ends early, ReadExact
  // throws at the piece that is short, before memory for the rest is requested.
  while (pieces.size() < n) {
    const std::size_t piece = std::min(kTextPiece, n - pieces.size());
    const std::size_t at = pieces.size();
    pieces.resize(at + piece);
    ReadExact(pieces.data() + at, piece);
  }
  Atom body = make(n, data);
  std::memcpy(data, pieces.data(), n);
  return body;
}

void TObjStream::ReadAtom(Atom& atom) {
  // Each case below assigns the atom only after its value has been read completely, so a failed
  // read leaves it cleared.
  atom.Clear();
  unsigned char tag[2];
  ReadExact(tag, 2);
  // This check must come before the cast, so that the switch meets only kinds it has a case for.
  if (tag[0] > 15 || tag[1] != 0) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", tag[0], tag[1]);
    throw TObjStreamException(Formatted("Unknown atom tag (%s).", text));
  }
  const AtomKind kind = static_cast<AtomKind>(tag[0]);
  unsigned char bytes[10];

  // Binds the kind, so that Atom::UninitialisedBytes fits the make(n, data) form that ReadBody
  // calls.
  auto bytesOf = [](AtomKind bodyKind) {
    return [bodyKind](std::size_t n, unsigned char*& data) { return Atom::UninitialisedBytes(bodyKind, n, data); };
  };

  switch (kind) {
    case AtomKind::Integer:
      atom = Atom::Integer(ReadInt32());
      break;
    case AtomKind::Boolean: {
      // The byte is kept as it is, so that the atom is written back and compared as it was read.
      ReadExact(bytes, 1);
      Atom boolean;
      boolean.kind_ = AtomKind::Boolean;
      boolean.value_.character = bytes[0];
      atom = std::move(boolean);
      break;
    }
    case AtomKind::Char:
      ReadExact(bytes, 1);
      atom = Atom::Char(bytes[0]);
      break;
    case AtomKind::Extended: {
      ExtendedBytes value{};
      ReadExact(value.data(), value.size());
      atom = Atom::Extended(value);
      break;
    }
    case AtomKind::ShortString: {
      unsigned char length = 0;
      ReadExact(&length, 1);
      // Large enough for the highest value of the length byte, so no further check is needed.
      char text[255];
      ReadExact(text, length);
      atom = Atom::ShortString(std::string_view(text, length));
      break;
    }
    case AtomKind::Pointer: throw TObjStreamException("Can't stream raw pointers.");
    case AtomKind::PChar: {
      const std::int32_t n = ReadInt32();
      // A zero or negative length becomes an empty text, as it does for the other counted kinds.
      Atom body = ReadBody(n > 0 ? static_cast<std::size_t>(n) : 0, bytesOf(AtomKind::PChar));
      atom = Atom::PChar(body.Bytes());  // the text ends at its first zero byte
      break;
    }
    case AtomKind::Object: ReadObjectAtom(atom); break;
    case AtomKind::Class: throw TObjStreamException("Can't write class objects.");
    case AtomKind::WideChar:
      ReadExact(bytes, 2);
      atom = Atom::WideChar(static_cast<char16_t>(GetLittleEndian(bytes, 2)));
      break;
    case AtomKind::PWideChar: throw TObjStreamException("Pointers to wide char not supported yet.");
    case AtomKind::String: {
      const std::int32_t n = ReadInt32();
      if (n > 0) atom = ReadBody(static_cast<std::size_t>(n), bytesOf(AtomKind::String));
      else atom = Atom::String({});
      break;
    }
    case AtomKind::Currency:
      ReadExact(bytes, 8);
      atom = Atom::Currency(static_cast<std::int64_t>(GetLittleEndian(bytes, 8)));
      break;
    case AtomKind::Variant: throw TObjStreamException("Variant not supported yet.");
    case AtomKind::Interface: throw TObjStreamException("Interface not supported yet.");
    case AtomKind::WideString: {
      const std::int32_t n = ReadInt32();
      if (n <= 0) {
        atom = Atom::WideString({});
        break;
      }
      const std::size_t size = static_cast<std::size_t>(n);
      // The length is in bytes and may be odd: 7 gives 3 units, of which 6 bytes are read as text,
      // and the last byte is consumed after them so that the next atom starts at the right place.
      const std::size_t units = size / 2;
      if (units == 0) {
        ReadExact(bytes, 1);  // a lone odd byte is consumed and dropped
        atom = Atom::WideString({});
        break;
      }
      Atom wide = ReadBody(units * 2, [units](std::size_t, unsigned char*& data) {
        char16_t* text = nullptr;
        Atom made = Atom::UninitialisedWideString(units, text);
        data = reinterpret_cast<unsigned char*>(text);
        return made;
      });
      if (size % 2 != 0) ReadExact(bytes, 1);
      if constexpr (std::endian::native != std::endian::little) {
        char16_t* text = const_cast<char16_t*>(wide.WideStringView().data());
        for (std::size_t i = 0; i < units; ++i) {
          // Big-endian machines convert in place; both bytes of a unit are fetched before the
          // result overwrites them.
          text[i] = static_cast<char16_t>(GetLittleEndian(reinterpret_cast<const unsigned char*>(&text[i]), 2));
        }
      }
      atom = std::move(wide);
      break;
    }
  }
}

void TObjStream::ReadObjectAtom(Atom& atom) {
  // ReadObjectRecord has restored the depth when it returns, so read_depth_ below is that of the
  // record around this atom, or 0 if there is none.
  TRecordObject read = ReadObjectRecord();
  if (!read.made) {
    // Covers null too, as earlier is then a null pointer.
    atom = Atom::Object(read.earlier);
    return;
  }
  // An object atom never owns its object. Inside a record the object goes to the caller of the
  // outermost read with the object that holds it, or is freed with the failed read.
  if (read_depth_ > 0) referred_.push_back(read.made.get());
  atom = Atom::Object(read.made.release());
}

// ---- files ----

std::unique_ptr<TObject> TObjStream::ReadObjectFile(const std::filesystem::path& path,
                                                    TObjStreamOptions options) {
  // The streams are declared from the inside out, so each is destroyed before the one it reads
  // from. The buffer spares the file many small reads, as tags, lengths and numbers are fetched a
  // few bytes at a time.
  TFileStream file(path);
  TBufferedInputStream buffered(file, 4096);
  TObjStream objects(buffered, options);
  // The first record of a stream cannot name an earlier object.
  return objects.ReadObjectRecord().made;
}

std::unique_ptr<TObject> ReadObjectFile(const std::filesystem::path& path, TObjStreamOptions options) {
  return TObjStream::ReadObjectFile(path, options);
}

std::string WriteObjectBytes(const TObject* object, TObjStreamOptions options) {
  TMemoryStream memory;
  {
    TObjStream objects(memory, options);
    objects.WriteObjectRecord(object);
  }
  return memory.Bytes();
}

// Reads one record and ignores any bytes after it. The result is null when the record is a null
// one.
std::unique_ptr<TObject> ReadObjectBytes(std::string_view bytes, TObjStreamOptions options) {
  TMemoryStream memory(bytes);
  TObjStream objects(memory, options);
  return objects.ReadObjectRecord().made;
}

void WriteObjectFile(const std::filesystem::path& path, const TObject* object, TObjStreamOptions options) {
  const std::string bytes = WriteObjectBytes(object, options);
  // A hidden name beside the file, so that the rename stays within one file system.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::filesystem::path temporary;
  std::error_code error;
  // Built by appending: the 32-bit compiler warns falsely about "." + a temporary string.
  std::string prefix = ".";
  prefix += PathToUtf8(path.filename());
  prefix += '.';
  NativeFile file = CreateUniqueFile(folder, prefix, 0644, temporary, error);
  if (!error) file.Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
  if (!error) file.Sync(error);
  if (!error) file.Close(error);
  if (!error) RenameFile(temporary, path, true, error);
  if (error) {
    file = NativeFile();
    if (!temporary.empty()) RemoveFile(temporary);
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    throw Error("Cannot write file \"" + PathToUtf8(ec ? path : full) + "\": " + ReasonText(error) + ".");
  }
}

/*
 * Connects the container classes to the object stream by registering their store/load procedures
 * and versions. Two procedures do the work, one for sequences and one for maps; each handles both
 * directions, so its writing and reading halves must keep the same order of items. The other
 * container classes are registered without a procedure of their own. Registration has to come
 * before streaming, and a file-wide flag keeps it from happening twice.
 */
#include "objstream/ContainerIO.h"

#include <limits>

#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace {

bool registered = false;

// Throws AssertionError when a procedure is handed an object of another class, before anything is
// read or written.
template <class T>
T& Expect(TObject& object) {
  T* typed = ObjectAs<T>(&object);
  if (typed == nullptr) throw AssertionError();
  return *typed;
}

// The count field is a signed int32, so more than 2147483647 items are refused instead of wrapping
// to a negative count.
void WriteCount(TObjStream& stream, std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw TObjStreamException("Too many items for an object stream.");
  }
  stream.WriteInt32(static_cast<std::int32_t>(count));
}

}  // namespace

void StoreLoadSequence(TObject& object, TObjStream& stream, bool writing, std::int32_t version, bool&) {
  DSequence& sequence = Expect<DSequence>(object);
  if (writing) {
    if (version != 1) return;
    WriteCount(stream, sequence.Count());
    for (DIterator it = sequence.First(); !it.IsEnd(); it.Next()) stream.WriteAtom(it.CurrentRef());
    return;
  }
  // A new, empty sequence, whatever the version: a part we cannot read leaves it so.
  sequence.Clear();
  if (version != 1) return;
  const std::int32_t count = stream.ReadInt32();
  // A negative count runs no iteration and leaves the sequence empty. No space is reserved from
  // the count, so one that is too large simply fails in ReadAtom when the input ends.
  for (std::int32_t i = 0; i < count; ++i) {
    Atom item;
    stream.ReadAtom(item);
    sequence.Append(std::move(item));
  }
}

void StoreLoadMap(TObject& object, TObjStream& stream, bool writing, std::int32_t version, bool&) {
  DInternalMap& map = Expect<DInternalMap>(object);
  if (writing) {
    if (version != 1) return;
    WriteCount(stream, map.Count());
    for (DIterator it = map.First(); !it.IsEnd(); it.Next()) {
      it.UseKey();
      stream.WriteAtom(it.CurrentRef());
      it.UseValue();
      stream.WriteAtom(it.CurrentRef());
    }
    return;
  }
  map.Clear();
  if (version != 1) return;
  const std::int32_t count = stream.ReadInt32();
  for (std::int32_t i = 0; i < count; ++i) {
    Atom key;
    Atom value;
    // Key and value are read in separate statements, because the order of evaluation inside the
    // call to Put would be unspecified.
    stream.ReadAtom(key);
    stream.ReadAtom(value);
    map.Put(std::move(key), std::move(value));
  }
}

void RegisterContainers() {
  if (registered) return;
  RegisterStreamable(DSequence::classInfo, StoreLoadSequence, 1);
  RegisterStreamable(DInternalMap::classInfo, StoreLoadMap, 1);
  // A null procedure puts only the version number into the record; the stream then goes on to the
  // registered parent classes.
  RegisterStreamable(DMap::classInfo, nullptr, 1);
  RegisterStreamable(DMultiMap::classInfo, nullptr, 1);
  RegisterStreamable(DList::classInfo, nullptr, 1);
  RegisterStreamable(DArray::classInfo, nullptr, 1);
  RegisterStreamable(DSet::classInfo, nullptr, 1);
  RegisterStreamable(DMultiSet::classInfo, nullptr, 1);
  registered = true;
}

void UnregisterContainers() {
  // This drops the whole list, including entries made by other modules. Resetting the flag lets
  // RegisterContainers fill a new list.
  ReleaseRegistrations();
  registered = false;
}

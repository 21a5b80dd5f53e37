// The container records: how sequences, maps and sets are persisted in an object stream.
//
// Sequence payload: int32 count, then the items as atoms. Map payload: int32 count, then the
// pairs in ascending key order, key atom then value atom (a set's value is the empty atom).
#pragma once

#include <cstdint>

class TObject;
class TObjStream;

// Adds the eight container registrations of the object stream, once per process: a second call
// does nothing.
void RegisterContainers();
// Releases the registration list at process end.
void UnregisterContainers();

// The store/load procedures of DSequence and DInternalMap. Reading initialises the object as a
// new, empty container of its own class; a version other than 1 leaves it so.
void StoreLoadSequence(TObject& object, TObjStream& stream, bool writing, std::int32_t version,
                       bool& continueWalk);
void StoreLoadMap(TObject& object, TObjStream& stream, bool writing, std::int32_t version,
                  bool& continueWalk);

// The containers of atoms: sequences (DArray, DList), ordered maps (DMap, DMultiMap) and ordered
// sets (DSet, DMultiSet). Their class names are persisted in object stream files.
//
// Class chain:
//   TObject - DIterHandler - DContainer - DSequence - DVector - DArray
//                                                   - DList
//                                       - DAssociative - DInternalMap - DMap
//                                                                     - DMultiMap
//                                                                     - DSet - DMultiSet
//
// A container owns its atoms' storage, never the objects that Object atoms refer to. Atoms are
// copied on the way in and on the way out. A container belongs to one thread at a time; there is
// no storage shared between containers. The ordered containers are ordered by CompareAtoms; all
// keys (elements) of one of them are expected to be of one kind.
//
// Errors: typed reads and a set's Put with a value other than the empty atom throw AssertionError;
// Add on a map throws DException "Can't add a single object to a map."; comparing Variant atoms
// throws DException. A failing operation leaves the container as it was.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <list>
#include <map>
#include <vector>

#include "objstream/atom.h"

struct AtomLess {
  bool operator()(const Atom& left, const Atom& right) const { return CompareAtoms(left, right) < 0; }
};
// The pairs of an ordered container; equal keys are kept in insertion order.
using AtomTree = std::multimap<Atom, Atom, AtomLess>;
using AtomList = std::list<Atom>;

class DIterHandler;

// Stands on one item of one container, or past its last item (the end). A map iterator reads
// values until switched with UseKey; a set iterator reads elements; a sequence iterator reads
// items. An iterator stays valid while its container lives and the item it stands on is not
// removed. A default-constructed iterator is at the end of nothing.
class DIterator {
 public:
  DIterator() = default;

  bool IsEnd() const;
  // Moves to the next item; from the last item to the end. At the end it stays there.
  void Next();
  // Moves n items on: on a DArray the index moves by n, kept between the first item and the
  // end; elsewhere n steps of Next (none for n <= 0), stopping at the end.
  void Skip(std::ptrdiff_t n);
  // A copy of the atom under the iterator. At the end: the empty atom on a map or set;
  // AssertionError on a sequence.
  Atom Current() const;
  // The same atom without copying it; valid while the container is not changed.
  const Atom& CurrentRef() const;
  void UseKey() noexcept { readKey_ = true; }
  void UseValue() noexcept { readKey_ = false; }

 private:
  friend class DVector;
  friend class DList;
  friend class DInternalMap;

  const DIterHandler* handler_ = nullptr;
  std::size_t index_ = 0;
  AtomList::const_iterator listPos_{};
  AtomTree::const_iterator treePos_{};
  bool readKey_ = false;
};

// Carries out the iterator operations of the container that made an iterator.
class DIterHandler : public TObject {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

 protected:
  friend class DIterator;
  virtual bool IterIsEnd(const DIterator& it) const = 0;
  virtual void IterNext(DIterator& it) const = 0;
  virtual void IterSkip(DIterator& it, std::ptrdiff_t n) const;  // n steps of IterNext
  virtual const Atom& IterCurrent(const DIterator& it) const = 0;
};

class DContainer : public DIterHandler {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

  // Number of items; for maps, the number of pairs.
  virtual std::size_t Count() const noexcept = 0;
  // An iterator on the first item; the end when the container is empty.
  virtual DIterator First() const = 0;
  // Adds one atom the way the container adds single items: a sequence appends it, a set
  // inserts it, a map throws DException "Can't add a single object to a map.".
  virtual void Add(const Atom& atom) = 0;
  // Releases every atom: the container is as new. Objects that atoms refer to stay.
  virtual void Clear() noexcept = 0;
};

class DSequence : public DContainer {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

  // Appends a copy of the atom at the end.
  virtual void Append(const Atom& atom) = 0;
  virtual void Append(Atom&& atom) = 0;
  // Appends copies of the atoms, in the order given.
  void Append(std::initializer_list<Atom> atoms);
  void Add(const Atom& atom) override { Append(atom); }
};

// A sequence indexed from 0 in one growable block.
class DVector : public DSequence {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

  std::size_t Count() const noexcept override { return items_.size(); }
  DIterator First() const override;
  using DSequence::Append;
  void Append(const Atom& atom) override;
  void Append(Atom&& atom) override;
  void Clear() noexcept override { items_.clear(); }
  // The item at the index; AssertionError when the index is not below Count.
  const Atom& At(std::size_t index) const;

 protected:
  bool IterIsEnd(const DIterator& it) const override;
  void IterNext(DIterator& it) const override;
  void IterSkip(DIterator& it, std::ptrdiff_t n) const override;
  const Atom& IterCurrent(const DIterator& it) const override;

 private:
  void Grow();
  std::vector<Atom> items_;
};

class DArray : public DVector {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
};

// A sequence of linked nodes, in insertion order.
class DList : public DSequence {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

  std::size_t Count() const noexcept override { return items_.size(); }
  DIterator First() const override;
  using DSequence::Append;
  void Append(const Atom& atom) override;
  void Append(Atom&& atom) override;
  void Clear() noexcept override { items_.clear(); }

 protected:
  bool IterIsEnd(const DIterator& it) const override;
  void IterNext(DIterator& it) const override;
  const Atom& IterCurrent(const DIterator& it) const override;

 private:
  AtomList items_;
};

class DAssociative : public DContainer {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
};

// The ordered pairs behind the maps and sets. Put, Find and Insert take logarithmic time (and
// constant time when the key comes after every key held, as when a stream is loaded).
class DInternalMap : public DAssociative {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

  std::size_t Count() const noexcept override { return pairs_.size(); }
  // Iterators read values (a set's read elements) until switched.
  DIterator First() const override;
  void Add(const Atom& atom) override;  // DException on a map
  void Clear() noexcept override { pairs_.clear(); }

  // Stores copies of the pair. A unique map or set that holds an equal key replaces that pair's
  // value with the new value (the stored key stays, Count does not change, an object that the
  // old value referred to is not freed); a multi map or set puts the pair after all equal keys.
  virtual void Put(const Atom& key, const Atom& value);
  virtual void Put(Atom&& key, Atom&& value);
  // An iterator on the first pair (in order; for equal keys the earliest put) whose key compares
  // equal, reading the value (a set's reads the element); the end when there is none.
  DIterator Find(const Atom& key) const;
  // Frees the object of every value, in key order. Every value must be an Object atom or the
  // empty atom (else AssertionError, before anything is freed). An object held by several
  // values is freed once; the values stay Object atoms that refer to none.
  void FreeValueObjects();

 protected:
  explicit DInternalMap(bool duplicates, bool readsKeys) noexcept
      : duplicates_(duplicates), readsKeys_(readsKeys) {}

  bool IterIsEnd(const DIterator& it) const override;
  void IterNext(DIterator& it) const override;
  const Atom& IterCurrent(const DIterator& it) const override;

 private:
  template <class K, class V>
  void PutPair(K&& key, V&& value);

  AtomTree pairs_;
  bool duplicates_;
  bool readsKeys_;
};

// Keys are unique.
class DMap : public DInternalMap {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
  DMap() noexcept : DInternalMap(false, false) {}
};

// Equal keys are kept, in insertion order.
class DMultiMap : public DInternalMap {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
  DMultiMap() noexcept : DInternalMap(true, false) {}
};

// Elements are unique; each is held as a pair whose value is the empty atom.
class DSet : public DInternalMap {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
  DSet() noexcept : DInternalMap(false, true) {}

  // Put of the element with the empty atom.
  void Insert(const Atom& element);
  void Insert(Atom&& element);
  // True when an element compares equal to the atom.
  bool Contains(const Atom& atom) const;
  // The value must be the empty atom, else AssertionError.
  void Put(const Atom& key, const Atom& value) override;
  void Put(Atom&& key, Atom&& value) override;
  void Add(const Atom& atom) override { Insert(atom); }

 protected:
  explicit DSet(bool duplicates) noexcept : DInternalMap(duplicates, true) {}
};

// Equal elements are kept, in insertion order.
class DMultiSet : public DSet {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
  DMultiSet() noexcept : DSet(true) {}
};

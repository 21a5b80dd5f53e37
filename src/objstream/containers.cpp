/*
 * Holds atoms in three storage forms, a growable block, a linked list and an ordered tree of
 * pairs, and walks them through one iterator type. First, or Find on a map or set, fills an
 * iterator with a pointer to its container and a position; the iterator's methods call back
 * through that pointer, so the container interprets the position. Maps and sets share one tree,
 * and two flags fixed at construction decide whether equal keys stay and whether iterators start
 * out reading keys.
 */
#include "objstream/containers.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

template <class T>
std::unique_ptr<TObject> Create() {
  return std::make_unique<T>();
}

// What a map or set iterator reads at the end. Never changed, so threads may share it.
const Atom& EmptyAtom() {
  static const Atom empty;
  return empty;
}

}  // namespace

// In these records the second field links to the parent class and the third makes an instance. It
// is null for the classes that serve only as bases; DInternalMap could not use Create anyway, as
// its constructor is protected and takes arguments.
const TClassInfo DIterHandler::classInfo{"DIterHandler", &TObject::classInfo, nullptr};
const TClassInfo DContainer::classInfo{"DContainer", &DIterHandler::classInfo, nullptr};
const TClassInfo DSequence::classInfo{"DSequence", &DContainer::classInfo, nullptr};
const TClassInfo DVector::classInfo{"DVector", &DSequence::classInfo, nullptr};
const TClassInfo DArray::classInfo{"DArray", &DVector::classInfo, &Create<DArray>};
const TClassInfo DList::classInfo{"DList", &DSequence::classInfo, &Create<DList>};
const TClassInfo DAssociative::classInfo{"DAssociative", &DContainer::classInfo, nullptr};
const TClassInfo DInternalMap::classInfo{"DInternalMap", &DAssociative::classInfo, nullptr};
const TClassInfo DMap::classInfo{"DMap", &DInternalMap::classInfo, &Create<DMap>};
const TClassInfo DMultiMap::classInfo{"DMultiMap", &DInternalMap::classInfo, &Create<DMultiMap>};
const TClassInfo DSet::classInfo{"DSet", &DInternalMap::classInfo, &Create<DSet>};
const TClassInfo DMultiSet::classInfo{"DMultiSet", &DSet::classInfo, &Create<DMultiSet>};

// ---- iterators ----

bool DIterator::IsEnd() const { return handler_ == nullptr || handler_->IterIsEnd(*this); }

void DIterator::Next() {
  // The list and tree versions of IterNext increment without a check, and stepping past the end of
  // a standard container is undefined, so the end test must come first.
  if (!IsEnd()) handler_->IterNext(*this);
}

void DIterator::Skip(std::ptrdiff_t n) {
  // There is no end test here because a negative n on a DVector must be able to lead back from the
  // end.
  if (handler_ != nullptr) handler_->IterSkip(*this, n);
}

Atom DIterator::Current() const { return CurrentRef(); }

const Atom& DIterator::CurrentRef() const {
  if (handler_ == nullptr) return EmptyAtom();
  return handler_->IterCurrent(*this);
}

void DIterHandler::IterSkip(DIterator& it, std::ptrdiff_t n) const {
  for (; n > 0 && !IterIsEnd(it); --n) IterNext(it);
}

// ---- sequences ----

void DSequence::Append(std::initializer_list<Atom> atoms) {
  for (const Atom& atom : atoms) Append(atom);
}

DIterator DVector::First() const {
  DIterator it;
  it.handler_ = this;
  it.index_ = 0;
  return it;
}

// Grows by doubling, starting with a block of 16 items, so that Append is cheap on average.
void DVector::Grow() {
  // With 16 items in a block of 16, the next append reserves 32.
  if (items_.size() == items_.capacity()) items_.reserve(std::max<std::size_t>(16, items_.size() * 2));
}

void DVector::Append(const Atom& atom) {
  Atom copy(atom);  // before growing: the atom may be one of our own items
  Grow();
  items_.push_back(std::move(copy));
}

void DVector::Append(Atom&& atom) {
  Atom taken(std::move(atom));
  Grow();
  items_.push_back(std::move(taken));
}

const Atom& DVector::At(std::size_t index) const {
  if (index >= items_.size()) throw AssertionError();
  return items_[index];
}

bool DVector::IterIsEnd(const DIterator& it) const { return it.index_ >= items_.size(); }

void DVector::IterNext(DIterator& it) const { ++it.index_; }

void DVector::IterSkip(DIterator& it, std::ptrdiff_t n) const {
  const std::size_t count = items_.size();
  if (n < 0) {
    // Negating n directly would overflow for the lowest ptrdiff_t, hence the one added before and
    // after the negation. For n = -3, -(n + 1) is 2 and back is 3: index 5 goes to 2, index 2
    // stops at 0.
    const std::size_t back = static_cast<std::size_t>(-(n + 1)) + 1;
    it.index_ = back >= it.index_ ? 0 : it.index_ - back;
  } else {
    const std::size_t ahead = static_cast<std::size_t>(n);
    // Comparing with the distance left, rather than adding first, keeps a huge n from wrapping.
    // With 10 items and index 7, n = 2 gives 9, while n = 3 or more gives 10, the end. The min
    // stops the subtraction from wrapping if the index lies beyond the count.
    it.index_ = ahead >= count - std::min(it.index_, count) ? count : it.index_ + ahead;
  }
}

const Atom& DVector::IterCurrent(const DIterator& it) const {
  if (it.index_ >= items_.size()) throw AssertionError();
  return items_[it.index_];
}

DIterator DList::First() const {
  DIterator it;
  it.handler_ = this;
  it.listPos_ = items_.cbegin();
  return it;
}

void DList::Append(const Atom& atom) { items_.push_back(atom); }

void DList::Append(Atom&& atom) { items_.push_back(std::move(atom)); }

bool DList::IterIsEnd(const DIterator& it) const { return it.listPos_ == items_.cend(); }

void DList::IterNext(DIterator& it) const { ++it.listPos_; }

const Atom& DList::IterCurrent(const DIterator& it) const {
  if (it.listPos_ == items_.cend()) throw AssertionError();
  return *it.listPos_;
}

// ---- maps and sets ----

DIterator DInternalMap::First() const {
  DIterator it;
  it.handler_ = this;
  it.treePos_ = pairs_.cbegin();
  it.readKey_ = readsKeys_;
  return it;
}

void DInternalMap::Add(const Atom&) { throw DException("Can't add a single object to a map."); }

// With unique keys 1, 3, 5: key 7 is greater than the last and goes in at the end; key 5 equals
// the last and replaces its value; key 4 needs the search, which finds 5 and inserts before it.
template <class K, class V>
void DInternalMap::PutPair(K&& key, V&& value) {
  // Loading a stream puts the keys in ascending order: compare with the last key first.
  if (!pairs_.empty()) {
    auto last = std::prev(pairs_.end());
    const int c = CompareAtoms(last->first, key);
    if (c < 0 || (c == 0 && duplicates_)) {
      pairs_.emplace_hint(pairs_.end(), std::forward<K>(key), std::forward<V>(value));
      return;
    }
    if (c == 0) {
      // Copying comes first, so a copy that throws leaves the old value in place.
      Atom copy(std::forward<V>(value));
      last->second = std::move(copy);
      return;
    }
  }
  if (duplicates_) {
    // The upper bound is the place after all equal keys, which keeps insertion order. Forwarding
    // the key is only a cast; it is moved inside emplace_hint, after upper_bound has read it.
    pairs_.emplace_hint(pairs_.upper_bound(key), std::forward<K>(key), std::forward<V>(value));
    return;
  }
  auto pos = pairs_.lower_bound(key);
  if (pos != pairs_.end() && CompareAtoms(pos->first, key) == 0) {
    Atom copy(std::forward<V>(value));
    pos->second = std::move(copy);
    return;
  }
  pairs_.emplace_hint(pos, std::forward<K>(key), std::forward<V>(value));
}

void DInternalMap::Put(const Atom& key, const Atom& value) { PutPair(key, value); }

void DInternalMap::Put(Atom&& key, Atom&& value) { PutPair(std::move(key), std::move(value)); }

DIterator DInternalMap::Find(const Atom& key) const {
  DIterator it;
  it.handler_ = this;
  it.readKey_ = readsKeys_;
  auto pos = pairs_.lower_bound(key);
  // The lower bound may be the next greater key: searching 4 among 3 and 5 lands on 5, which must
  // count as not found.
  if (pos != pairs_.end() && CompareAtoms(pos->first, key) != 0) pos = pairs_.end();
  it.treePos_ = pos;
  return it;
}

void DInternalMap::FreeValueObjects() {
  std::vector<TObject*> objects;
  for (const auto& pair : pairs_) {
    // AsObject may throw on a value of the wrong kind, so all pointers are gathered before
    // anything is changed or freed.
    if (TObject* object = pair.second.AsObject()) objects.push_back(object);
  }
  // The values stay Object atoms but no longer point at freed objects.
  for (auto& pair : pairs_) {
    if (pair.second.Kind() == AtomKind::Object) pair.second = Atom::Object(nullptr);
  }
  std::unordered_set<TObject*> freed;
  for (TObject* object : objects) {
    // The vector keeps key order and the set filters repeats: values A, B, A delete A, then B.
    if (freed.insert(object).second) delete object;
  }
}

bool DInternalMap::IterIsEnd(const DIterator& it) const { return it.treePos_ == pairs_.cend(); }

void DInternalMap::IterNext(DIterator& it) const { ++it.treePos_; }

const Atom& DInternalMap::IterCurrent(const DIterator& it) const {
  if (it.treePos_ == pairs_.cend()) return EmptyAtom();
  return it.readKey_ ? it.treePos_->first : it.treePos_->second;
}

// Calls the base Put directly, since the value is known to be empty and needs no check by
// DSet::Put.
void DSet::Insert(const Atom& element) { DInternalMap::Put(element, Atom()); }

void DSet::Insert(Atom&& element) { DInternalMap::Put(std::move(element), Atom()); }

bool DSet::Contains(const Atom& atom) const { return !Find(atom).IsEnd(); }

void DSet::Put(const Atom& key, const Atom& value) {
  if (!value.IsEmpty()) throw AssertionError();
  DInternalMap::Put(key, value);
}

void DSet::Put(Atom&& key, Atom&& value) {
  if (!value.IsEmpty()) throw AssertionError();
  DInternalMap::Put(std::move(key), std::move(value));
}

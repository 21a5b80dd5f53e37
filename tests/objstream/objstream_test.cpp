// The object stream format and the container records: exact bytes written and read, and every
// way in which a damaged stream must fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "fixtures/byte_damage.h"
#include "fixtures/failure.h"
#include "objstream/ContainerIO.h"
#include "objstream_test_util.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Checks the binary object format from both sides: containers built in memory must give exact
// bytes, and hand-written bytes must give equal containers or an exact error message. Read, MapAb
// and EveryKind supply the common input, and most checks compare hex text so that a mismatch can
// be read. A record is a class name, one version word for each registered class of its chain, then
// the payload; with tracked references a reference word comes first. Atoms only borrow the objects
// they point to, so tests that read nested records free the inner objects themselves.
constexpr const char* kFixedReadFailed = "Fixed read failed -- incorrect number of bytes read.";
// Puts a four-byte reference word before each record. The reader needs the same setting as the
// writer, since nothing in the bytes tells the two layouts apart.
constexpr TObjStreamOptions kTrack{.TrackReferences = true};

using test_fixtures::Failure;
using test_fixtures::FailureOf;

// The caller owns the returned object but must free separately what its object atoms point to. A
// null record gives a null pointer, and damaged input throws.
std::unique_ptr<TObject> Read(std::string_view bytes, TObjStreamOptions options = {}) {
  return ReadObjectBytes(bytes, options);
}

// A DMap ab -> 1, the example of the format.
std::unique_ptr<TObject> MapAb() {
  auto map = std::make_unique<DMap>();
  map->Put(W(u"ab"), W(u"1"));
  return map;
}

// Each item is a two-byte tag, the kind and then 0, followed by its payload with numbers in
// little-endian order. String lengths count bytes, not characters: the two UTF-16 units of the
// wide string have length 4. The thirteen items must stay in the order of EveryKind, and their
// number is repeated as 0D in the record that uses them.
const char* const kEveryKindItems =
    "00 00 FE FF FF FF "                    // integer -2
    "01 00 01 "                             // boolean true
    "02 00 41 "                             // char A
    "03 00 00 00 00 00 00 00 00 80 FF 3F "  // extended 1.0
    "04 00 02 61 62 "                       // short string ab
    "06 00 02 00 00 00 61 62 "              // zero-terminated string ab
    "07 00 00 "                             // no object
    "09 00 AC 20 "                          // wide char U+20AC
    "0B 00 05 00 00 00 63 61 66 66 E8 "     // string caffè (Windows-1252)
    "0C 00 FF FF FF FF FF FF FF FF "        // currency -1
    "0F 00 04 00 00 00 E9 00 AC 20 "        // wide string é€
    "0F 00 00 00 00 00 "                    // empty wide string
    "0B 00 00 00 00 00 ";                   // empty string

// Leaves out kinds 5, 8, 10, 13 and 14, which the stream refuses; other tests cover those. The
// object atom is null, so this array owns nothing that needs a separate release.
std::unique_ptr<TObject> EveryKind() {
  auto array = std::make_unique<DArray>();
  array->Append({Atom::Integer(-2), Atom::Boolean(true), Atom::Char('A'),
                 Atom::Extended({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), Atom::ShortString("ab"),
                 Atom::PChar("ab"), Atom::Object(nullptr), Atom::WideChar(0x20AC), S("caff\xE8"),
                 Atom::Currency(-1), W(u"\u00E9\u20AC"), W(u""), S("")});
  return array;
}

struct RecordCase {
  const char* name;
  // A factory rather than an object, so the table can hold containers of different classes and
  // each one is built when its case runs.
  std::function<std::unique_ptr<TObject>()> make;
  std::string hex;
};

// The 35 bytes of the first case add up as 5 for the name with its length byte, 4 + 4 for the
// versions of DMap and DInternalMap, 4 for the count, 10 for the key and 8 for the value.
TEST(ContainerRecords, AreWrittenAndReadByteForByte) {
  const RecordCase cases[] = {
      {"DMap ab -> 1 (35 bytes)", MapAb,
       R"(04 "DMap" 01 00 00 00 01 00 00 00 01 00 00 00 0F 00 04 00 00 00 61 00 62 00 0F 00 02 00 00 00 31 00)"},
      {"DSet of ab (33 bytes)",
       [] {
         auto set = std::make_unique<DSet>();
         // A set is stored as a map whose values are the integer 0, hence the six zero bytes after
         // the element: a two-byte tag and a four-byte number.
         set->Insert(W(u"ab"));
         return std::unique_ptr<TObject>(std::move(set));
       },
       R"(04 "DSet" 01 00 00 00 01 00 00 00 01 00 00 00 0F 00 04 00 00 00 61 00 62 00 00 00 00 00 00 00)"},
      {"empty DMap (17 bytes)", [] { return std::unique_ptr<TObject>(std::make_unique<DMap>()); },
       R"(04 "DMap" 01 00 00 00 01 00 00 00 00 00 00 00)"},
      {"DMultiSet: three versions",
       [] {
         // Three registered classes in the chain give three version words before the count 2. The
         // equal elements are written out twice, each with its own integer 0.
         auto set = std::make_unique<DMultiSet>();
         set->Insert(W(u"b"));
         set->Insert(W(u"b"));
         return std::unique_ptr<TObject>(std::move(set));
       },
       R"(09 "DMultiSet" 01 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00
          0F 00 02 00 00 00 62 00 00 00 00 00 00 00 0F 00 02 00 00 00 62 00 00 00 00 00 00 00)"},
      {"DMultiMap in key order, equal keys in put order",
       [] {
         // Put as k, a, k but written as a=1, k=2, k=3: keys are sorted, and the two values of k
         // keep the order in which they were put.
         auto map = std::make_unique<DMultiMap>();
         map->Put(S("k"), Atom::Integer(2));
         map->Put(S("a"), Atom::Integer(1));
         map->Put(S("k"), Atom::Integer(3));
         return std::unique_ptr<TObject>(std::move(map));
       },
       R"(09 "DMultiMap" 01 00 00 00 01 00 00 00 03 00 00 00
          0B 00 01 00 00 00 "a" 00 00 01 00 00 00  0B 00 01 00 00 00 "k" 00 00 02 00 00 00
          0B 00 01 00 00 00 "k" 00 00 03 00 00 00)"},
      {"DArray of every streamable kind", EveryKind,
       std::string(R"(06 "DArray" 01 00 00 00 01 00 00 00 0D 00 00 00 )") + kEveryKindItems},
      {"DList in append order",
       [] {
         auto list = std::make_unique<DList>();
         // Here z stays before a, since a sequence is not sorted.
         list->Append({W(u"z"), W(u"a")});
         return std::unique_ptr<TObject>(std::move(list));
       },
       R"(05 "DList" 01 00 00 00 01 00 00 00 02 00 00 00 0F 00 02 00 00 00 7A 00 0F 00 02 00 00 00 61 00)"},
      {"DArray holding an object atom holding a DMap",
       [] {
         auto array = std::make_unique<DArray>();
         // The release hands the map over to a plain pointer in the atom; the FreeReferredObjects
         // call at the end of the loop gets rid of it.
         array->Append(Atom::Object(MapAb().release()));
         return std::unique_ptr<TObject>(std::move(array));
       },
       R"(06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 07 00
          04 "DMap" 01 00 00 00 01 00 00 00 01 00 00 00 0F 00 04 00 00 00 61 00 62 00 0F 00 02 00 00 00 31 00)"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = Hex(c.hex);
    const std::unique_ptr<TObject> made = c.make();
    // Both sides go through ToHex so that a failure prints readable bytes.
    EXPECT_EQ(ToHex(WriteObjectBytes(made.get())), ToHex(expected));
    const std::unique_ptr<TObject> read = Read(expected);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ClassName(), made->ClassName());
    // Writing the object just read compares its whole content with the original in one step,
    // without a check for each kind of atom.
    EXPECT_EQ(ToHex(WriteObjectBytes(read.get())), ToHex(expected));
    // Destroying an array does not destroy the objects in its atoms. Both the built and the read
    // container may have such objects, so both are cleared while they still exist.
    FreeReferredObjects(made.get());
    FreeReferredObjects(read.get());
  }
}

TEST(ContainerRecords, AnObjectAtomReadsAsANewContainer) {
  const std::string bytes = Hex(R"(06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 07 00
      04 "DMap" 01 00 00 00 01 00 00 00 01 00 00 00 0F 00 04 00 00 00 61 00 62 00 0F 00 02 00 00 00 31 00)");
  const std::unique_ptr<TObject> read = Read(bytes);
  const auto* array = ObjectAs<DArray>(read.get());
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->Count(), 1u);
  // The array gives out a plain pointer and does not delete it, so the test takes ownership here.
  std::unique_ptr<TObject> inner(array->At(0).AsObject());
  const auto* map = ObjectAs<DMap>(inner.get());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Find(W(u"ab")).Current().AsWideString(), u"1");
}

TEST(ObjectRecords, NoObject) {
  // Without tracking, a null object is a name of length 0, a single byte. With tracking it is the
  // reference word 7FFFFFFF, and no name follows.
  EXPECT_EQ(ToHex(WriteObjectBytes(nullptr)), "00");
  EXPECT_EQ(ToHex(WriteObjectBytes(nullptr, kTrack)), "FF FF FF 7F");
  EXPECT_EQ(Read(Hex("00")), nullptr);
  // The record is complete after the first byte, so the bytes behind it have no effect.
  EXPECT_EQ(Read(Hex("00 FF 12 34")), nullptr);
  EXPECT_EQ(Read(Hex("FF FF FF 7F"), kTrack), nullptr);
}

TEST(ObjectRecords, TrackedReferencesWriteARepeatedObjectOnce) {
  DMap map;
  map.Put(W(u"a"), W(u"b"));
  DArray array;
  // Two atoms point to the same map. Objects are numbered from 0 as they are first written, so the
  // array is 0 and the map is 1. The first atom writes FFFFFFFF and the full map; the second
  // writes just the number 1.
  array.Append({Atom::Object(&map), Atom::Object(&map)});
  const std::string expected = Hex(R"(FF FF FF FF 06 "DArray" 01 00 00 00 01 00 00 00 02 00 00 00
      07 00 FF FF FF FF 04 "DMap" 01 00 00 00 01 00 00 00 01 00 00 00
            0F 00 02 00 00 00 61 00 0F 00 02 00 00 00 62 00
      07 00 01 00 00 00)");
  EXPECT_EQ(ToHex(WriteObjectBytes(&array, kTrack)), ToHex(expected));

  TMemoryStream memory(expected);
  // Uses a stream directly instead of the Read helper, because the reference list belongs to the
  // stream and is checked below.
  TObjStream stream(memory, kTrack);
  std::unique_ptr<TObject> read = stream.ReadObjectRecord().made;
  const auto* readArray = ObjectAs<DArray>(read.get());
  ASSERT_NE(readArray, nullptr);
  // Both atoms hold this same address, so exactly one owner may take it; a second one would delete
  // the map twice.
  std::unique_ptr<TObject> inner(readArray->At(0).AsObject());
  EXPECT_NE(ObjectAs<DMap>(inner.get()), nullptr);
  EXPECT_EQ(readArray->At(1).AsObject(), inner.get());
  // The array comes before the map it contains, so an object gets its number before its contents
  // are read. The numbers in the stream depend on that order.
  EXPECT_THAT(stream.ReferenceList(), ElementsAre(read.get(), inner.get()));
}

TEST(ObjectRecords, TrackedReferencesAcrossRecordsOfOneStream) {
  DMap map;
  TMemoryStream memory;
  {
    // One writer for all three records, as the numbering lives in the stream object. The map is
    // written in full once, then as the bare number 0, then the null word follows. A new writer
    // for the second record would start its numbering again.
    TObjStream writer(memory, kTrack);
    writer.WriteObjectRecord(&map);
    writer.WriteObjectRecord(&map);
    writer.WriteObjectRecord(nullptr);
  }
  EXPECT_EQ(ToHex(memory.Bytes()),
            ToHex(Hex(R"(FF FF FF FF 04 "DMap" 01 00 00 00 01 00 00 00 00 00 00 00  00 00 00 00  FF FF FF 7F)")));
  memory.Seek(0, SeekOrigin::Begin);
  TObjStream reader(memory, kTrack);
  // Keep this result alive through the test: it owns the object, and the second result only points
  // to it.
  const TRecordObject first = reader.ReadObjectRecord();
  const TRecordObject again = reader.ReadObjectRecord();
  EXPECT_EQ(again.Get(), first.Get());
  EXPECT_NE(first.made, nullptr);
  EXPECT_EQ(again.made, nullptr);  // lent: the object is the first read's
  EXPECT_EQ(reader.ReadObjectRecord().Get(), nullptr);
}

TEST(ObjectRecords, TrailingBytesAreNeverRead) {
  const std::string record = Hex(R"(04 "DMap" 01 00 00 00 01 00 00 00 00 00 00 00)");
  TMemoryStream memory(record + "trailing bytes");
  TObjStream stream(memory, {});
  std::unique_ptr<TObject> read = stream.ReadObjectRecord().made;
  EXPECT_NE(ObjectAs<DMap>(read.get()), nullptr);
  // Reading must stop exactly at the end of the record, so that a caller can go on with whatever
  // follows in the same stream.
  EXPECT_EQ(memory.Position(), record.size());
}

TEST(ObjectRecords, UnregisteredNamesAreAGeneralError) {
  // The list covers names of classes without a registration, a name in the wrong case, and names
  // one letter shorter or longer than a registered one. Together they show that the whole name
  // must match, case included.
  for (const char* name : {"DVector", "DContainer", "DAssociative", "DIterHandler", "dmap", "DMa", "DMapX"}) {
    SCOPED_TRACE(name);
    // Builds the name the way the format stores it, as one length byte and then the characters
    // without a terminator.
    std::string bytes(1, static_cast<char>(std::strlen(name)));
    bytes += name;
    bytes += Hex("01 00 00 00 01 00 00 00 00 00 00 00");
    const Failure failure = FailureOf([&] { Read(bytes); });
    EXPECT_EQ(failure.message, "Cannot read - unregistered class (" + std::string(name) + ").");
    // An unknown class is reported with a different exception type from damaged data, so a handler
    // for TObjStreamException alone does not catch it.
    EXPECT_FALSE(failure.Is<TObjStreamException>());
  }
  // The registered bases of the containers cannot stand for an instance on their own.
  for (const char* name : {"DSequence", "DInternalMap"}) {
    std::string bytes(1, static_cast<char>(std::strlen(name)));
    bytes += name;
    // These names are found in the registry, yet no object can be created from them, which is why
    // the message differs from the one for unknown names.
    EXPECT_EQ(FailureOf([&] { Read(bytes + Hex("01 00 00 00 00 00 00 00")); }).message,
              "Cannot read - abstract class (" + std::string(name) + ").");
  }
}

TEST(ObjectRecords, ARecordCutAnywhereFailsAsAFixedRead) {
  // Every streamable kind, and an object atom with a map of its own.
  const std::unique_ptr<TObject> record = EveryKind();
  // Adds a fourteenth item with a nested record, so that the cuts also fall inside an inner name,
  // version, count and pair.
  ObjectAs<DArray>(record.get())->Append(Atom::Object(MapAb().release()));
  for (const TObjStreamOptions options : {TObjStreamOptions{}, kTrack}) {
    const std::string full = WriteObjectBytes(record.get(), options);
    // Proves first that the uncut bytes can be read; otherwise each failure below could have a
    // cause other than the cut.
    std::unique_ptr<TObject> whole = Read(full, options);
    ASSERT_NE(whole, nullptr);
    FreeReferredObjects(whole.get());
    // Starts at 0, the empty input, and stops one byte short of the full record. Wherever the end
    // falls, in a name, a number or a string, the error is the same.
    for (std::size_t length = 0; length < full.size(); ++length) {
      SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
      const Failure failure = FailureOf([&] { Read(test_fixtures::CutAfter(full, length), options); });
      EXPECT_EQ(failure.message, kFixedReadFailed);
      EXPECT_TRUE(failure.Is<TObjStreamException>());
    }
  }
  FreeReferredObjects(record.get());
}

TEST(ObjectRecords, DeeplyNestedRecordsAreRefused) {
  // One array whose single item is an object atom, ending right after the atom's tag. The next
  // record follows directly, so repeating these bytes nests the arrays without any closing bytes.
  const std::string level = Hex(R"(06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 07 00)");
  auto nested = [&](int depth) {
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += level;
    // The innermost object atom needs a record too; the null record ends the chain.
    return bytes + Hex("00");
  };
  std::unique_ptr<TObject> fine = Read(nested(200));
  EXPECT_NE(fine, nullptr);
  FreeReferredObjects(fine.get());
  // The limit turns deep input into an ordinary exception before the recursion can use up the call
  // stack.
  const Failure failure = FailureOf([&] { Read(nested(5000)); });
  EXPECT_EQ(failure.message, "Object records nested too deeply.");
  EXPECT_TRUE(failure.Is<TObjStreamException>());
}

// A chain of arrays, each holding the next in an object atom; the last holds `last`.
struct ArrayChain {
  // Length must be at least 1 when a last atom is given, because that atom goes into the final
  // array.
  ArrayChain(int length, std::optional<Atom> last) {
    for (int i = 0; i < length; ++i) arrays.push_back(std::make_unique<DArray>());
    // Runs after all arrays exist, since each one needs the address of the next. The final array
    // gets no link, so a length of 3 makes two links.
    for (int i = 0; i + 1 < length; ++i) arrays[i]->Append(Atom::Object(arrays[i + 1].get()));
    if (last) arrays.back()->Append(*last);
  }
  // Owns all the arrays; the atoms only borrow them. A chain therefore needs no
  // FreeReferredObjects, which would delete them a second time.
  std::vector<std::unique_ptr<DArray>> arrays;
};

TEST(ObjectRecords, TheWriterRefusesWhatTheReaderRefusesForItsDepth) {
  const std::string level = Hex(R"(06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 07 00)");
  const std::string empty_array = Hex(R"(06 "DArray" 01 00 00 00 01 00 00 00 00 00 00 00)");
  // The limit is 1000 nested records, and a null record counts as one. So 999 arrays with a null
  // atom at the end make 1000 and pass, while 1000 arrays with a null atom make 1001 and fail.
  const struct {
    const char* name;
    int arrays;
    bool null_at_the_end;  // the last array holds a null object atom
    bool refused;
  } cases[] = {
      {"1000 arrays", 1000, false, false},
      {"1001 arrays", 1001, false, true},
      {"999 arrays and a null record", 999, true, false},
      {"1000 arrays and a null record", 1000, true, true},
      {"1500 arrays", 1500, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ArrayChain chain(c.arrays, c.null_at_the_end ? std::optional(Atom::Object(nullptr)) : std::nullopt);
    for (const TObjStreamOptions options : {TObjStreamOptions{}, kTrack}) {
      SCOPED_TRACE(options.TrackReferences ? "tracked" : "untracked");
      // With tracked references every new record has the reference word -1, a null record its own.
      const std::string fresh = options.TrackReferences ? Hex("FF FF FF FF") : "";
      std::string bytes;
      // Writes all arrays but the last, each ending where the next record begins. The last one
      // follows separately, as it is either empty or holds the null record.
      for (int i = 0; i + 1 < c.arrays; ++i) bytes += fresh + level;
      bytes += c.null_at_the_end ? fresh + level + (options.TrackReferences ? Hex("FF FF FF 7F") : Hex("00"))
                                 : fresh + empty_array;
      // In the refused cases the writer throws before the comparison takes place, so the bytes are
      // compared just for the chains that are accepted.
      const Failure written = FailureOf([&] { EXPECT_EQ(WriteObjectBytes(chain.arrays[0].get(), options), bytes); });
      const Failure read = FailureOf([&] {
        std::unique_ptr<TObject> object = Read(bytes, options);
        FreeReferredObjects(object.get());
      });
      // Writer and reader must agree on the limit. If the writer allowed one level more, it would
      // produce records that could not be read back.
      EXPECT_EQ(written.message, read.message);
      // FailureOf reports "(no error)" when nothing was thrown, so accepted and refused cases
      // share one check.
      EXPECT_EQ(written.message, c.refused ? "Object records nested too deeply." : "(no error)");
      EXPECT_EQ(written.Is<TObjStreamException>(), c.refused);
    }
  }
}

TEST(ObjectRecords, ACycleIsRefusedWithoutTrackedReferencesAndWrittenOnceWithThem) {
  DArray outer;
  DMap inner;
  outer.Append(Atom::Object(&inner));
  // Closes the loop: the array holds the map, and the map holds the array. Without reference
  // numbers the writer follows it round until the depth limit stops it.
  inner.Put(W(u"back"), Atom::Object(&outer));
  TMemoryStream memory;
  TObjStream stream(memory, {});
  EXPECT_THAT([&] { stream.WriteObjectRecord(&outer); },
              ThrowsMessage<TObjStreamException>(StrEq("Object records nested too deeply.")));

  // With tracking, the array is number 0, so the atom inside the map is written as the word 0 and
  // the recursion ends there.
  const std::string tracked = WriteObjectBytes(&outer, kTrack);
  EXPECT_EQ(ToHex(tracked), ToHex(Hex(R"(FF FF FF FF 06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 07 00
                                          FF FF FF FF 04 "DMap" 01 00 00 00 01 00 00 00 01 00 00 00
                                          0F 00 08 00 00 00 62 00 61 00 63 00 6B 00 07 00 00 00 00 00)")));
  const std::unique_ptr<TObject> read = Read(tracked, kTrack);
  const auto* array = ObjectAs<DArray>(read.get());
  ASSERT_NE(array, nullptr);
  // Takes the map out of the loop. The array belongs to the read result, and the pointer back to
  // it must not be given an owner as well.
  std::unique_ptr<TObject> map(array->At(0).AsObject());
  // The reference leads back to the very object being read, so the reader must know the array's
  // address before its items are complete.
  EXPECT_EQ(ObjectAs<DMap>(map.get())->Find(W(u"back")).Current().AsObject(), read.get());
}

TEST(ObjectRecords, WritingAnUnregisteredClassWritesNothing) {
  class TUnregistered : public DMap {
   public:
    const TClassInfo& ClassInfo() const noexcept override { return info; }
    // An ordinary member, since a local class cannot have static data members. Its parent is a
    // registered class, which shows that a registered base is not enough for writing.
    const TClassInfo info{"TUnregistered", &DMap::classInfo, nullptr};
  };
  TUnregistered object;
  DArray holder;
  holder.Append(Atom::Object(&object));
  for (const TObjStreamOptions options : {TObjStreamOptions{}, kTrack}) {
    TMemoryStream memory;
    TObjStream stream(memory, options);
    EXPECT_THAT([&] { stream.WriteObjectRecord(&object); },
                ThrowsMessage<TObjStreamException>(StrEq("Trying to write unregistered class (TUnregistered).")));
    // The registration is checked before any output, so not even the reference word has been
    // written. The reference list is untouched too, and later numbers do not shift.
    EXPECT_EQ(memory.Bytes(), "");
    EXPECT_TRUE(stream.ReferenceList().empty());
    // The same refusal reaches the caller when the object sits inside a registered container.
    EXPECT_THROW(WriteObjectBytes(&holder, options), TObjStreamException);
  }
}

// Classes of the tests' own, to watch the walk along the class chain.
class TStopper : public DMap {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
  // Stands for the data a class writes itself, before its base classes have their turn.
  std::int32_t payload = 0;
};
// Holds the name used in the stream, the parent that the walk visits next, and the function that
// creates an empty object for reading.
const TClassInfo TStopper::classInfo{"TStopper", &DMap::classInfo, [] { return std::unique_ptr<TObject>(new TStopper); }};
class TPlainArray : public DArray {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }
};
const TClassInfo TPlainArray::classInfo{"TPlainArray", &DArray::classInfo,
                                        [] { return std::unique_ptr<TObject>(new TPlainArray); }};

// Handles both directions, so the order and size of the fields cannot drift apart between writing
// and reading. The cast relies on this function being registered for TStopper alone.
void StopperStoreLoad(TObject& object, TObjStream& stream, bool writing, std::int32_t, bool& continueWalk) {
  auto& stopper = static_cast<TStopper&>(object);
  if (writing) {
    stream.WriteInt32(stopper.payload);
  } else {
    stopper.payload = stream.ReadInt32();
  }
  // Ends the walk, so the parts of DMap and its bases are neither written nor read, version words
  // included. The flag must be cleared in both directions, or the reader would expect bytes that
  // were not written.
  continueWalk = false;
}

void RegisterTestClasses() {
  // Registration is global to the process and there is no removal here, so repeated calls must add
  // nothing.
  static bool done = false;
  if (done) return;
  RegisterStreamable(TStopper::classInfo, StopperStoreLoad, 7);
  // A null function means the class has no payload of its own: its version word 3 is still
  // written, and the walk goes on to the base.
  RegisterStreamable(TPlainArray::classInfo, nullptr, 3);
  done = true;
}

TEST(ObjectRecords, EveryRegisteredClassOfTheChainHasAVersionWordUntilTheWalkStops) {
  RegisterTestClasses();
  TStopper stopper;
  stopper.payload = 42;
  // This pair is there to be lost: the walk stops before the map part, so the object read back has
  // a count of 0.
  stopper.Put(W(u"not written"), W(u"x"));
  // The name, version 7 and the payload 42, which is 2A in hex. No version or count of a map
  // follows.
  const std::string stopped = Hex(R"(08 "TStopper" 07 00 00 00 2A 00 00 00)");
  EXPECT_EQ(ToHex(WriteObjectBytes(&stopper)), ToHex(stopped));
  TMemoryStream memory(stopped + "more");
  TObjStream stream(memory, {});
  std::unique_ptr<TObject> read = stream.ReadObjectRecord().made;
  ASSERT_NE(ObjectAs<TStopper>(read.get()), nullptr);
  EXPECT_EQ(ObjectAs<TStopper>(read.get())->payload, 42);
  EXPECT_EQ(ObjectAs<TStopper>(read.get())->Count(), 0u);
  EXPECT_EQ(memory.Position(), stopped.size());

  TPlainArray plain;
  plain.Append(Atom::Integer(5));
  // From the most derived class to the base: version 3 of TPlainArray, version 1 of DArray,
  // version 1 of DSequence with its count 1, then the integer 5.
  const std::string chain = Hex(R"(0B "TPlainArray" 03 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 00 00 05 00 00 00)");
  EXPECT_EQ(ToHex(WriteObjectBytes(&plain)), ToHex(chain));
  EXPECT_EQ(ToHex(WriteObjectBytes(Read(chain).get())), ToHex(chain));
}

TEST(Registrations, TheEightContainerRegistrationsInTheirOrder) {
  RegisterContainers();  // made at process start already: adds nothing
  const std::vector<TStreamRegistration> list = StreamRegistrations();
  // At least eight and not exactly eight, as RegisterTestClasses may have added its own classes
  // earlier in the same process.
  ASSERT_GE(list.size(), 8u);
  // The two bases come first and are the ones with a function. The six concrete classes have none,
  // so their payload comes entirely from a base.
  const std::pair<const TClassInfo*, StoreLoadProc> expected[] = {
      {&DSequence::classInfo, StoreLoadSequence}, {&DInternalMap::classInfo, StoreLoadMap},
      {&DMap::classInfo, nullptr},                {&DMultiMap::classInfo, nullptr},
      {&DList::classInfo, nullptr},               {&DArray::classInfo, nullptr},
      {&DSet::classInfo, nullptr},                {&DMultiSet::classInfo, nullptr},
  };
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(expected[i].first->name);
    EXPECT_EQ(list[i].classRef, expected[i].first);
    EXPECT_EQ(list[i].storeLoad, expected[i].second);
    EXPECT_EQ(list[i].version, 1);
  }
  std::size_t maps = 0;
  // Adds 1 for each entry that refers to DMap; a total of 1 shows that the repeated registration
  // made no duplicate.
  for (const TStreamRegistration& r : list) maps += r.classRef == &DMap::classInfo;
  EXPECT_EQ(maps, 1u);
  const TStreamRegistration* map = FindRegistration(DMap::classInfo);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->classRef, &DMap::classInfo);
  // A class without an entry gives a null pointer, not an error.
  EXPECT_EQ(FindRegistration(DVector::classInfo), nullptr);
  EXPECT_EQ(FindRegistration(TObject::classInfo), nullptr);
}

struct DamageCase {
  const char* name;
  std::string hex;
  // Compared in full, so a change of wording in the reader has to be made here too.
  std::string message;
};

TEST(ContainerRecords, DamagedPayloadsFail) {
  // A complete array header with count 1, so the bytes each case appends are taken as the first
  // item. The unsupported kinds need no payload, because the tag alone is refused. A length such
  // as FF FF FF 7F claims 2147483647 bytes where three follow, and the read fails at the end of
  // the input.
  const std::string array1 = R"(06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 )";
  const DamageCase cases[] = {
      {"pointer", array1 + "05 00", "Can't stream raw pointers."},
      {"class", array1 + "08 00", "Can't write class objects."},
      {"zero-terminated wide string", array1 + "0A 00", "Pointers to wide char not supported yet."},
      {"variant", array1 + "0D 00", "Variant not supported yet."},
      {"interface", array1 + "0E 00", "Interface not supported yet."},
      {"kind above 15", array1 + "10 00", "Unknown atom tag (10 00)."},
      {"second tag byte not 0", array1 + "0F 01 00 00 00 00", "Unknown atom tag (0F 01)."},
      {"string longer than the input", array1 + "0B 00 FF FF FF 7F 61 62 63", kFixedReadFailed},
      {"wide string longer than the input", array1 + "0F 00 00 00 01 00 61 00", kFixedReadFailed},
      {"count larger than the input", R"(06 "DArray" 01 00 00 00 01 00 00 00 FF FF FF 7F 00 00 01 00 00 00)",
       kFixedReadFailed},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure failure = FailureOf([&] { Read(Hex(c.hex)); });
    EXPECT_EQ(failure.message, c.message);
    EXPECT_TRUE(failure.Is<TObjStreamException>());
  }
}

TEST(ContainerRecords, TheUnsupportedKindsCannotBeWritten) {
  // Only its address is used, as a non-null pointer value.
  int target = 0;
  const std::pair<Atom, const char*> cases[] = {
      {Atom::Pointer(&target), "Can't stream raw pointers."},
      {Atom::Class(&DMap::classInfo), "Can't write class objects."},
      {Atom::PWideChar(u"x"), "Pointers to wide char not supported yet."},
      {Atom::Variant("v"), "Variant not supported yet."},
      {Atom::Interface(&target), "Interface not supported yet."},
  };
  for (const auto& [item, message] : cases) {
    SCOPED_TRACE(message);
    // Capturing a structured binding in a lambda requires C++20; a plain reference can be captured
    // under earlier standards too.
    const Atom& atom = item;
    TMemoryStream memory;
    TObjStream stream(memory, {});
    EXPECT_THAT([&] { stream.WriteAtom(atom); }, ThrowsMessage<TObjStreamException>(StrEq(message)));
    const char tag[2] = {static_cast<char>(atom.Kind()), 0};
    EXPECT_EQ(memory.Bytes(), std::string(tag, 2));  // the tag is out already
  }
}

TEST(ContainerRecords, ReadingGoesThroughPutAndAppend) {
  // Count -5: an empty map, and nothing after the count is read.
  const std::string negative = Hex(R"(04 "DMap" 01 00 00 00 01 00 00 00 FB FF FF FF)");
  TMemoryStream memory(negative + Hex("0F 00"));
  TObjStream stream(memory, {});
  std::unique_ptr<TObject> empty = stream.ReadObjectRecord().made;
  EXPECT_EQ(ObjectAs<DMap>(empty.get())->Count(), 0u);
  EXPECT_EQ(memory.Position(), negative.size());

  // Equal keys: a DMap keeps the later value, a DMultiMap both pairs in stream order.
  const std::string pairs = R"( 01 00 00 00 01 00 00 00 02 00 00 00
      0F 00 02 00 00 00 6B 00 0F 00 02 00 00 00 31 00  0F 00 02 00 00 00 6B 00 0F 00 02 00 00 00 32 00)";
  std::unique_ptr<TObject> map = Read(Hex(R"(04 "DMap")" + pairs));
  ASSERT_EQ(ObjectAs<DMap>(map.get())->Count(), 1u);
  EXPECT_EQ(ObjectAs<DMap>(map.get())->Find(W(u"k")).Current().AsWideString(), u"2");
  std::unique_ptr<TObject> multi = Read(Hex(R"(09 "DMultiMap")" + pairs));
  std::vector<std::u16string> values;
  for (DIterator it = ObjectAs<DMultiMap>(multi.get())->First(); !it.IsEnd(); it.Next()) {
    values.push_back(it.Current().AsWideString());
  }
  EXPECT_THAT(values, ElementsAre(u"1", u"2"));

  // A set element followed by the integer 5.
  const Failure notEmpty = FailureOf([&] {
    // A set element must be followed by the integer 0 that the writer puts there. Any result other
    // than an assertion would hide that the value was lost.
    Read(Hex(R"(04 "DSet" 01 00 00 00 01 00 00 00 01 00 00 00 0F 00 02 00 00 00 61 00 00 00 05 00 00 00)"));
  });
  EXPECT_TRUE(notEmpty.Is<AssertionError>());
  EXPECT_EQ(notEmpty.message, "Assertion failure");
}

TEST(ContainerRecords, AnOddWideStringByteCountDropsTheLastByte) {
  // Length 3 gives one UTF-16 unit and drops the byte 42; length 1 gives an empty string. The
  // dropped byte is still consumed, and the integer 7 behind it proves it: one byte left over
  // would shift its tag.
  std::unique_ptr<TObject> read = Read(Hex(R"(06 "DArray" 01 00 00 00 01 00 00 00 03 00 00 00
      0F 00 03 00 00 00 41 00 42   0F 00 01 00 00 00 43   00 00 07 00 00 00)"));
  const auto* array = ObjectAs<DArray>(read.get());
  ASSERT_EQ(array->Count(), 3u);
  EXPECT_EQ(array->At(0).AsWideString(), u"A");
  EXPECT_EQ(array->At(1).AsWideString(), u"");
  EXPECT_EQ(array->At(2).AsInteger(), 7);
}

TEST(ContainerRecords, ABooleanKeepsTheByteItWasReadWith) {
  const std::string bytes = Hex(R"(06 "DArray" 01 00 00 00 01 00 00 00 02 00 00 00  01 00 02  01 00 00)");
  std::unique_ptr<TObject> read = Read(bytes);
  const auto* array = ObjectAs<DArray>(read.get());
  ASSERT_EQ(array->Count(), 2u);
  EXPECT_TRUE(array->At(0).AsBoolean());
  EXPECT_FALSE(array->At(1).AsBoolean());
  // The byte 2 counts as true, but the comparison uses the stored number, so this atom sorts after
  // an ordinary true with the value 1.
  EXPECT_EQ(CompareAtoms(array->At(0), Atom::Boolean(true)), 1);
  EXPECT_EQ(ToHex(WriteObjectBytes(read.get())), ToHex(bytes));
}

TEST(ContainerRecords, APartOfAnotherVersionLeavesTheContainerEmptyAndUsable) {
  // The classes that own a payload accept version 1 alone. With any of these versions the count
  // and items are skipped over unread, and the read succeeds with an empty container.
  const std::pair<const char*, const char*> cases[] = {
      {"DInternalMap version 2", R"(04 "DMap" 01 00 00 00 02 00 00 00 01 00 00 00 0F 00)"},
      {"DSequence version 0", R"(06 "DArray" 01 00 00 00 00 00 00 00 01 00 00 00)"},
      {"DInternalMap version -1 of a DMultiSet", R"(09 "DMultiSet" 01 00 00 00 01 00 00 00 FF FF FF FF)"},
  };
  for (const auto& [name, hex] : cases) {
    SCOPED_TRACE(name);
    std::unique_ptr<TObject> read = Read(Hex(hex));
    auto* container = ObjectAs<DContainer>(read.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Count(), 0u);
    // The DMap and DMultiSet cases take this branch and add a key with a value; the array has no
    // keys and uses Add.
    if (auto* map = ObjectAs<DInternalMap>(container)) {
      map->Put(W(u"x"), Atom());
    } else {
      container->Add(W(u"x"));
    }
    EXPECT_EQ(container->Count(), 1u);
  }
  // The version of DMap itself is read and not looked at: DMap has no payload of its own.
  std::unique_ptr<TObject> map = Read(Hex(R"(04 "DMap" 05 00 00 00 01 00 00 00 01 00 00 00
      0F 00 02 00 00 00 61 00 0F 00 00 00 00 00)"));
  EXPECT_EQ(ObjectAs<DMap>(map.get())->Count(), 1u);
}

TEST(BufferedInputStream, ReadsItsSourceInBlocks) {
  // Records the size of every read that reaches the source.
  class CountingSource : public TMemoryStream {
   public:
    using TMemoryStream::TMemoryStream;
    std::size_t Read(void* buffer, std::size_t count) override {
      // Notes the size asked for, not the size delivered, so the read that finds the end counts as
      // well.
      reads.push_back(count);
      return TMemoryStream::Read(buffer, count);
    }
    std::vector<std::size_t> reads;
  };
  CountingSource source(std::string(10000, 'x'));
  TBufferedInputStream buffered(source, 4096);
  char byte = 0;
  // The 5000 single bytes need just two blocks of 4096 from the source, 8192 bytes in all, leaving
  // 3192 in the buffer.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(buffered.Read(&byte, 1), 1u);
  EXPECT_THAT(source.reads, ElementsAre(4096, 4096));
  // Changing the block size in the middle must keep the buffered bytes; dropping them would make
  // the next read come back short.
  buffered.SetBlockSize(100);
  std::string rest(6000, '\0');
  EXPECT_EQ(buffered.Read(rest.data(), rest.size()), 5000u);
  EXPECT_EQ(source.reads.size(), 2u + 19u + 1u);  // 3192 from the buffer, 1808 in blocks of 100, the end
  EXPECT_EQ(source.reads[2], 100u);
  EXPECT_EQ(buffered.Read(&byte, 1), 0u);
}

TEST(BufferedInputStream, ShortSourceWriteAndSetSize) {
  TMemoryStream source("123456");
  TBufferedInputStream buffered(source, 4096);
  char buffer[10];
  // Running out of data is not an error at this level: the call returns what there was, and the
  // next one returns 0. TObjStream turns a short read into its own exception.
  EXPECT_EQ(buffered.Read(buffer, 10), 6u);
  EXPECT_EQ(std::string(buffer, 6), "123456");
  EXPECT_EQ(buffered.Read(buffer, 10), 0u);
  EXPECT_THAT([&] { buffered.Write("x", 1); }, ThrowsMessage<Error>(StrEq("Can't write to buffered input stream.")));
  EXPECT_THAT([&] { buffered.SetSize(0); }, ThrowsMessage<Error>(StrEq("Can't set size of buffered input stream.")));
  // A seek by 0 asks for the position. It must count the bytes handed out, whatever the buffer has
  // fetched from the source.
  EXPECT_EQ(buffered.Seek(0, SeekOrigin::Current), 6);
}

TEST(StreamAdapters, DestroyAnOwnedInnerStreamAndLeaveABorrowedOne) {
  // Counts its destructions.
  class TrackedStream : public TMemoryStream {
   public:
    TrackedStream(std::string_view bytes, int& destroyed) : TMemoryStream(bytes), destroyed_(destroyed) {}
    ~TrackedStream() override { ++destroyed_; }

   private:
    // Refers to a counter in the test, which must outlive the stream because the destructor writes
    // to it.
    int& destroyed_;
  };
  const std::string record = Hex(R"(04 "DMap" 01 00 00 00 01 00 00 00 00 00 00 00)");
  int destroyed = 0;
  {
    TrackedStream source(record, destroyed);
    {
      // Built from a reference, the adapter borrows the source: both adapters end with this inner
      // block, and the counter is still 0 afterwards.
      TBufferedInputStream buffered(source, 4096);
      TObjStream objects(buffered, {});
      EXPECT_NE(ObjectAs<DMap>(objects.ReadObjectRecord().made.get()), nullptr);
    }
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
  {
    // Built from unique pointers, each adapter owns the stream inside it, so the end of the outer
    // one destroys the whole chain. The count goes from 1 to 2 when the block ends, not earlier.
    TObjStream objects(
        std::make_unique<TBufferedInputStream>(std::make_unique<TrackedStream>(record, destroyed), 4096), {});
    EXPECT_NE(ObjectAs<DMap>(objects.ReadObjectRecord().made.get()), nullptr);
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(ObjectFiles, ReadAndWrite) {
  TempFolder folder;
  const std::filesystem::path file = folder.Path() / "qz.od";
  const std::unique_ptr<TObject> map = MapAb();
  WriteObjectFile(file, map.get());
  EXPECT_EQ(ReadFileBytes(file).size(), 35u);
  const std::unique_ptr<TObject> read = ReadObjectFile(file);
  EXPECT_EQ(ToHex(WriteObjectBytes(read.get())), ToHex(ReadFileBytes(file)));

  // The file stays readable while another reader holds it open.
  TFileStream other(file);
  EXPECT_NE(ReadObjectFile(file), nullptr);

  // A file holding a null record is valid and gives a null pointer, whereas an empty file is a
  // record cut at length 0 and throws.
  EXPECT_EQ(ReadObjectFile(folder.File("none.od", Hex("00"))), nullptr);
  const Failure empty = FailureOf([&] { ReadObjectFile(folder.File("empty.od", "")); });
  EXPECT_EQ(empty.message, kFixedReadFailed);
  EXPECT_TRUE(empty.Is<TObjStreamException>());
}

TEST(ObjectFiles, OpenErrorsNameTheFileAndTheReason) {
  TempFolder folder;
  const std::filesystem::path missing = folder.Path() / "missing.od";
  EXPECT_EQ(FailureOf([&] { ReadObjectFile(missing); }).message,
            "Cannot open file \"" + missing.string() + "\": No such file or directory.");
  // A folder is refused when it is opened, with its own reason, rather than later as a failed
  // read.
  EXPECT_EQ(FailureOf([&] { ReadObjectFile(folder.Path()); }).message,
            "Cannot open file \"" + folder.Path().string() + "\": Is a directory.");
}

TEST(ObjectFiles, AFailedWriteLeavesTheOldFileAndNoOtherFile) {
  TempFolder folder;
  const std::filesystem::path file = folder.File("qzs.od", "old");
  class TUnregistered : public DSet {
   public:
    const TClassInfo& ClassInfo() const noexcept override { return info; }
    const TClassInfo info{"TUnregistered", &DSet::classInfo, nullptr};
  } object;
  EXPECT_THROW(WriteObjectFile(file, &object), TObjStreamException);
  // The array holds itself, so writing fails after many levels have been processed, unlike the
  // unregistered object, which fails at once.
  DArray cycle;
  cycle.Append(Atom::Object(&cycle));
  EXPECT_EQ(FailureOf([&] { WriteObjectFile(file, &cycle); }).message, "Object records nested too deeply.");
  // One array above the limit of 1000.
  const ArrayChain chain(1001, std::nullopt);
  EXPECT_EQ(FailureOf([&] { WriteObjectFile(file, chain.arrays[0].get()); }).message,
            "Object records nested too deeply.");
  const std::filesystem::path missingFolder = folder.Path() / "no" / "such.od";
  const DMap map;
  // Searching backwards from position 0 tests for a prefix; the rest of the message is left open
  // here.
  EXPECT_EQ(FailureOf([&] { WriteObjectFile(missingFolder, &map); }).message.rfind("Cannot write file \"", 0), 0u);
  EXPECT_EQ(ReadFileBytes(file), "old");
  // The one entry is the original file, so no temporary or partial file remains after the four
  // failures.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);
  // The same target can be replaced once a write succeeds: 17 bytes of an empty map take the place
  // of the old text, again with no second file beside it.
  WriteObjectFile(file, &map);
  EXPECT_EQ(ReadFileBytes(file).size(), 17u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);
}

}  // namespace

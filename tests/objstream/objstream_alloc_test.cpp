// A damaged length field must not make the reader allocate what the input does not hold. This
// executable counts the allocations of the test body through its own operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "fixtures/failure.h"
#include "objstream_test_util.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // new and delete here pair malloc and free
#endif

namespace {
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
// Allocations made while watching less those freed while watching.
std::atomic<long> outstanding{0};
}  // namespace

void* operator new(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    ++outstanding;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p && watching.load(std::memory_order_relaxed)) --outstanding;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The largest single allocation made while reading the bytes, and whether the read failed with
// the fixed-read message.
std::pair<std::size_t, bool> ReadWatched(const std::string& bytes) {
  TMemoryStream memory(bytes);
  TBufferedInputStream buffered(memory, 4096);
  TObjStream stream(buffered, {});
  largest = 0;
  watching = true;
  const test_fixtures::Failure failure = test_fixtures::FailureOf([&] { stream.ReadObjectRecord(); });
  watching = false;
  return {largest.load(), failure.Is<TObjStreamException>() &&
                              failure.message == "Fixed read failed -- incorrect number of bytes read."};
}

TEST(DamagedLengths, AllocateNoMoreThanThePiecesRead) {
  const std::string array1 = R"(06 "DArray" 01 00 00 00 01 00 00 00 01 00 00 00 )";
  for (const char* payload : {"0B 00 FF FF FF 7F 61 62 63", "0F 00 FF FF FF 7F 61 00", "06 00 FF FF FF 7F 61",
                              "0F 00 00 00 00 40"}) {
    SCOPED_TRACE(payload);
    const auto [allocated, failed] = ReadWatched(Hex(array1 + payload));
    EXPECT_TRUE(failed);
    EXPECT_LT(allocated, 256u * 1024);
  }
  for (const char* counts : {R"(06 "DArray" 01 00 00 00 01 00 00 00 FF FF FF 7F 00 00 01 00 00 00)",
                             R"(04 "DMap" 01 00 00 00 01 00 00 00 FF FF FF 7F 00 00 01 00 00 00)"}) {
    SCOPED_TRACE(counts);
    const auto [allocated, failed] = ReadWatched(Hex(counts));
    EXPECT_TRUE(failed);
    EXPECT_LT(allocated, 64u * 1024);
  }
}

TEST(DamagedLengths, ALongBodyStillArrivesWhole) {
  std::u16string text(300001, u'x');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  DArray array;
  array.Append({W(text), S(std::string(200003, 'q'))});
  const std::unique_ptr<TObject> read = ReadObjectBytes(WriteObjectBytes(&array));
  const auto* copy = ObjectAs<DArray>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->At(0).AsWideString(), text);
  EXPECT_EQ(copy->At(1).AsString(), std::string(200003, 'q'));
}


// A map record that repeats a key keeps one pair (the later value); the object of the value it
// drops is reachable from nothing the caller gets, so the read frees it. The caller frees the rest.
TEST(RepeatedKeys, TheObjectOfADroppedValueIsFreedByTheRead) {
  const std::string empty_array = R"(06 "DArray" 01 00 00 00 01 00 00 00 00 00 00 00)";
  const std::string pair = std::string(R"(0B 00 01 00 00 00 "k" 07 00 )") + empty_array;
  const std::string bytes = Hex(std::string(R"(04 "DMap" 01 00 00 00 01 00 00 00 02 00 00 00 )") + pair + " " + pair);
  outstanding = 0;
  watching = true;
  {
    std::unique_ptr<TObject> read = ReadObjectBytes(bytes);
    auto* map = ObjectAs<DMap>(read.get());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Count(), 1);
    map->FreeValueObjects();
  }
  watching = false;
  EXPECT_EQ(outstanding.load(), 0);
}

}  // namespace

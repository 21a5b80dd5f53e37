// Two threads fill their own containers and read the same object stream file at the same time.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "objstream_test_util.h"

namespace {

// Fills a map with count entries whose keys are the tag and a number, each with its key and "!" as
// the value: tag S and number 42 give "S42" and "S42!". The numbers run downwards.
std::unique_ptr<DMap> Numbered(int count, char16_t tag) {
  auto map = std::make_unique<DMap>();
  for (int i = count - 1; i >= 0; --i) {
    std::u16string key(1, tag);
    for (char c : std::to_string(i)) key += static_cast<char16_t>(c);
    map->Put(W(key), W(key + u"!"));
  }
  return map;
}

TEST(Concurrency, TwoThreadsFillAndReadTheirOwnContainers) {
  TempFolder folder;
  const std::filesystem::path shared = folder.Path() / "shared.od";
  // Written before the threads start, so both of them only read this file.
  WriteObjectFile(shared, Numbered(3000, u'S').get());

  // Each thread folds its checks into a flag of its own, so the threads share no result.
  auto work = [&](char16_t tag, bool* ok) {
    *ok = true;
    for (int round = 0; round < 5; ++round) {
      const std::unique_ptr<DMap> own = Numbered(2000, tag);
      const std::unique_ptr<TObject> back = ReadObjectBytes(WriteObjectBytes(own.get()));
      const std::unique_ptr<TObject> read = ReadObjectFile(shared);
      const auto* map = ObjectAs<DMap>(read.get());
      *ok = *ok && ObjectAs<DMap>(back.get())->Count() == 2000 && map != nullptr && map->Count() == 3000 &&
            map->Find(W(u"S42")).Current().AsWideString() == u"S42!";
    }
  };
  bool firstOk = false;
  bool secondOk = false;
  std::thread first(work, u'A', &firstOk);
  std::thread second(work, u'B', &secondOk);
  // The joins must come before the flags are read and before the folder and the lambda's captures
  // go out of scope.
  first.join();
  second.join();
  EXPECT_TRUE(firstOk);
  EXPECT_TRUE(secondOk);
}

}  // namespace

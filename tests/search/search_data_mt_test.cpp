// Loading the full-text index while another thread reads the same file, as the verification
// digests it: neither disturbs the other.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "objstream/containers.h"
#include "search/search_fixture.h"
#include "search/wide_string_map.h"

namespace {

class SearchDataMtTest : public search_fixture::SearchDisc {};

std::u16string Word(int i) {
  // The text is plain ASCII, so widening byte by byte gives the right UTF-16.
  const std::string text = "WORD" + std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

TEST_F(SearchDataMtTest, LoadSucceedsWhileTheFileIsReadElsewhere) {
  search_fixture::Pairs index;
  // Many entries make each load long enough to overlap with the reader's passes.
  for (int i = 0; i < 20000; ++i) index.emplace_back(Word(i), u"0182 0183");
  WriteMap("09_data/qz.od", index);
  WriteMap("09_data/qzt.od", search_fixture::kTitles);
  WriteSet("09_data/qzs.od", search_fixture::kStopWords);
  const std::string expected = ReadFile("09_data/qz.od");

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, bad_reads{0};
  std::thread reader([&] {
    while (!stop) {
      std::ifstream in("09_data/qz.od", std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes != expected) ++bad_reads;
      ++reads;
    }
  });
  // Results are gathered and checked after the join: a fatal assertion here would return with the
  // thread still joinable, and its destructor would end the process.
  bool all_loaded = true;
  for (int round = 0; round < 5; ++round) {
    // Without this the kept index would be returned and the file read only once.
    FreeSearchData();
    const WideStringMap* loaded = GetFulltextIndex();
    all_loaded = all_loaded && loaded && loaded->Count() == index.size();
  }
  while (reads < 3) std::this_thread::yield();
  // Must come before the join, since the reader loops until it sees the flag.
  stop = true;
  reader.join();
  EXPECT_TRUE(all_loaded);
  EXPECT_EQ(bad_reads, 0);
  EXPECT_TRUE(boxes().empty());
}

}  // namespace

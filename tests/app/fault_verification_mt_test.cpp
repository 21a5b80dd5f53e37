// The verification thread meeting the main thread: the start window closes (and the process
// ends) while the thread still reads the disc, and a search loads "09_data\qz.od" while the
// thread digests the same file. Neither thread may make the other fail, crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>

#include "app/proclamations.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/message_box.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "objstream/streams.h"
#include "search/autorun_data.h"
#include "search/wide_string_map.h"
#include "verify/autorun_check.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;
using namespace std::chrono_literals;

namespace {

// The status window: runs on the main thread only.
class StatusWindow : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view, std::int32_t value) override {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    progress = value;
  }
  void HideStatus() override {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    hidden = true;
  }
  const std::thread::id main_thread = std::this_thread::get_id();
  std::int32_t progress = -1;
  bool hidden = false;
};

// Writes a full-text index of the given number of words as an object stream file.
void WriteFulltextIndex(const fs::path& file, int words) {
  DMap index;
  for (int i = 0; i < words; ++i) {
    const std::string word = "PAROLA" + std::to_string(i);
    index.Put(Atom::WideString(std::u16string(word.begin(), word.end())), Atom::WideString(u"0182 0183a"));
  }
  TMemoryStream memory;
  {
    TObjStream stream(memory, {});
    stream.WriteObjectRecord(&index);
  }
  WriteFile(file, memory.Bytes());
}

class FaultVerificationMtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckFailed = false;
    SetMessageBoxHandler([this](std::u16string_view, std::u16string_view) { ++message_boxes; });
  }
  void TearDown() override {
    StopVerificationThread();
    FreeSearchData();
    SetMessageBoxHandler(nullptr);
    CheckFailed = false;
  }

  VerificationOptions Options() const {
    VerificationOptions options;
    options.trusted_key = SigningKey().key.public_key;
    options.lower_priority = true;
    return options;
  }

  fs::path PrivateFolder() const { return GetTempDir(); }

  ScopedTestDisc disc;
  FakeMainLoop loop;
  std::shared_ptr<StatusWindow> status = std::make_shared<StatusWindow>();
  std::atomic<int> message_boxes{0};
};

TEST_F(FaultVerificationMtTest, ClosingTheWindowWhileTheThreadReadsTheDiscStopsIt) {
  // Large important files keep the thread digesting while the window closes.
  const std::string big(8 << 20, 'B');
  WriteFile("02_Contents/Content.pdf", big);
  WriteFile("02_Contents/Introduction.pdf", big);
  disc.registry = DiscRegistry(disc.root());
  disc.Sign();

  StartVerificationThread(status, loop.Poster(), Options());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (status->progress < 55 && VerificationThreadRunning() && std::chrono::steady_clock::now() < deadline) {
    loop.Pump();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(status->progress, 55) << "the checks did not start";

  // The window's close clean-up, then the end of the process, with the thread still at work.
  DeletePrintedCopies();
  StopVerificationThread();

  EXPECT_FALSE(VerificationThreadRunning());
  EXPECT_FALSE(CheckFailed);  // a stopped run has no verdict
  loop.Pump();                // reports posted before the stop may still arrive; they are harmless
  EXPECT_FALSE(status->hidden);
  EXPECT_TRUE(fs::is_empty(PrivateFolder()));  // no printed copy, no file of the verification
}

TEST_F(FaultVerificationMtTest, ASearchLoadsTheIndexWhileTheVerificationDigestsIt) {
  const int words = 20000;
  WriteFulltextIndex("09_data/qz.od", words);
  // Only the important files (and the start window's, which must be registered) are, so that the
  // sample draws the index often.
  disc.registry.clear();
  for (const auto& entry : DiscRegistry(disc.root()))
    for (const auto* names : {&ImportantFiles(), &StartWindowFiles()})
      if (std::find(names->begin(), names->end(), entry.first) != names->end()) disc.registry.push_back(entry);
  disc.Sign();

  VerificationOptions options = Options();
  options.sample_count = 60;  // each report waits for the main loop, which loads between reports
  StartVerificationThread(status, loop.Poster(), options);
  int loads = 0, good_loads = 0;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (VerificationThreadRunning() && std::chrono::steady_clock::now() < deadline) {
    loop.Pump();
    FreeSearchData();
    const WideStringMap* index = GetFulltextIndex();
    ++loads;
    if (index && index->Count() == std::size_t(words)) ++good_loads;
  }
  loop.Pump();

  ASSERT_FALSE(VerificationThreadRunning()) << "the verification did not end";
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(status->hidden);
  EXPECT_GT(loads, 0);
  EXPECT_EQ(good_loads, loads);
  EXPECT_EQ(message_boxes, 0);
}

}  // namespace

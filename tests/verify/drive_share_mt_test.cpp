// The drive shared between the reads the user waits for and the verification's: a background
// digest waits before its next block while a foreground read is under way, and goes on once the
// last one ends, but goes on beside a whole read of its own file; a foreground digest never
// waits.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "base/drive_share.h"
#include "fixtures/file_io.h"
#include "fixtures/temp_folder.h"
#include "verify/file_digest.h"

namespace {

namespace fs = std::filesystem;

class DriveShareTest : public ::testing::Test {
 protected:
  DriveShareTest() { test_fixtures::WriteFileBytes(file_, std::string(3 << 20, 'x')); }
  const DiscEntry entry() const { return {file_, fs::file_type::regular}; }

  test_fixtures::TempFolder folder_;
  fs::path file_ = folder_.path() / "qz.od";
};

TEST_F(DriveShareTest, ABackgroundDigestWaitsUntilTheLastForegroundReadHasEnded) {
  FileDigester digester;
  digester.SetBackground(true);
  std::optional<ForegroundRead> first, second;
  first.emplace();
  second.emplace();
  std::atomic<std::uint64_t> read{0};
  std::string digest;
  std::thread background([&] { digest = digester.DigestText(entry(), [&](std::uint64_t done, std::uint64_t) { read = done; }); });
  while (BackgroundReadersWaiting() == 0) std::this_thread::yield();
  EXPECT_EQ(read, 0u);
  first.reset();
  // Still one foreground read: the digest has not gone on (it waits again, or still).
  EXPECT_EQ(read, 0u);
  second.reset();
  background.join();
  EXPECT_EQ(read, std::uint64_t{3} << 20);
  EXPECT_EQ(digest, FileDigestTextAt(file_));
  EXPECT_EQ(BackgroundReadersWaiting(), 0u);
}

TEST_F(DriveShareTest, ABackgroundDigestGoesOnBesideAWholeReadOfItsOwnFileOnly) {
  FileDigester digester;
  digester.SetBackground(true);
  {
    const ForegroundRead same(file_);
    EXPECT_EQ(digester.DigestText(entry()), FileDigestTextAt(file_));
  }
  std::optional<ForegroundRead> other;
  other.emplace(folder_.path() / "qzt.od");
  std::string digest;
  std::thread background([&] { digest = digester.DigestText(entry()); });
  while (BackgroundReadersWaiting() == 0) std::this_thread::yield();
  other.reset();
  background.join();
  EXPECT_EQ(digest, FileDigestTextAt(file_));
}

TEST_F(DriveShareTest, AForegroundDigestReadsDuringAForegroundRead) {
  const ForegroundRead foreground;
  FileDigester digester;
  EXPECT_EQ(digester.DigestText(entry()), FileDigestTextAt(file_));
}

}  // namespace

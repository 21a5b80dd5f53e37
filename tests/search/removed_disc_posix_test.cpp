// The disc taken out while the program runs: what the search has read stays usable, and what it
// reads afterwards fails with the read error the program shows for a damaged disc, never with
// the end of the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/autorun_resource.h"
#include "fixtures/file_io.h"
#include "search/fulltext_search.h"
#include "search/search_fixture.h"

namespace {

namespace fs = std::filesystem;
using search_fixture::Box;

#ifdef VERBALUCE_VANISHING_FOLDER
// The folder program serving `source` at `mountpoint` until Vanish (or the end of the object).
class VanishingFolder {
 public:
  VanishingFolder(const fs::path& source, const fs::path& mountpoint, const fs::path& errors) {
    int in[2], out[2];
    // Only the child's standard streams reach it: a copy of the input's write end would keep it
    // from ever seeing the input end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (FILE* err = std::fopen(errors.c_str(), "w")) ::dup2(fileno(err), 2);
      ::execl(VERBALUCE_VANISHING_FOLDER, VERBALUCE_VANISHING_FOLDER, source.c_str(), mountpoint.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    // It says "mounted" once the folder serves, or ends when it cannot mount.
    pollfd ready{out[0], POLLIN, 0};
    char line[16] = {};
    mounted_ = ::poll(&ready, 1, 10000) == 1 && ::read(out[0], line, sizeof line - 1) > 0 &&
               std::string(line) == "mounted\n";
    ::close(out[0]);
  }
  ~VanishingFolder() { Vanish(); }
  VanishingFolder(const VanishingFolder&) = delete;
  VanishingFolder& operator=(const VanishingFolder&) = delete;

  bool mounted() const { return mounted_; }

  // The folder goes, with what the system kept of its files; its exit status.
  int Vanish() {
    if (pid_ <= 0) return -1;
    ::close(input_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool mounted_ = false;
};
#endif

class RemovedDiscTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override { WriteStandardDisc(); }
};

// The disc goes while the program runs: the index read before serves the search, and the title
// index, read only now, fails with the read error (and the program's end that it requests).
TEST_F(RemovedDiscTest, ADiscTakenOutShowsTheReadErrorAndTheProcessGoesOn) {
#ifndef VERBALUCE_VANISHING_FOLDER
  GTEST_SKIP() << "built without a file system in user space (libfuse3)";
#else
  const fs::path drive = disc().parent_path() / "drive";
  fs::create_directory(drive);
  const fs::path errors = disc().parent_path() / "folder-errors.txt";
  VanishingFolder folder(disc(), drive, errors);
  if (!folder.mounted()) {
    folder.Vanish();
    GTEST_SKIP() << "no file system in user space here: " << test_fixtures::ReadFileOrEmpty(errors);
  }
  {
    const test_fixtures::ScopedCurrentDir in_drive(drive);
    ASSERT_TRUE(GetStopWords());
    ASSERT_TRUE(GetFulltextIndex());
    ASSERT_EQ(folder.Vanish(), 0);

    const FulltextSearchResult result = RunFulltextSearch(u"amore");
    EXPECT_EQ(result.outcome, SearchOutcome::DataError);
  }
  EXPECT_EQ(boxes(), (std::vector<Box>{{std::u16string(sErrorCaption), std::u16string(sReadError)}}));
  EXPECT_TRUE(TerminationRequested());
  EXPECT_EQ(LastSearchDataError().rfind("09_data\\qzt.od: ", 0), 0u) << LastSearchDataError();
  // Everything of the index was read before: the search itself still finds its words.
  EXPECT_EQ(SearchFulltextIndex(u"pace").hits, (std::vector<std::u16string>{u"0183", u"0190"}));
#endif
}

}  // namespace

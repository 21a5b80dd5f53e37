// The platform layer where links and modes are POSIX's: links at the disc boundary and the
// private temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/cd_paths.h"
#include "fixtures/disc_sandbox.h"

namespace {

// Builds small trees of files, links and modes in a sandbox and checks two things against them:
// which disc paths resolve, and which folder GetTempDir settles on. The link tests give
// ResolveDiscPath and DiscResolver a root that ends in a slash, while FileExists and
// DirectoryExists take the relative path alone. The folder tests put something in the place of
// TempFolder(), or set an environment variable for one scope, and then look at the folder that
// comes back. Each arrangement has to stand before the call that is to see it.
class DiscLinkTest : public AppSandbox {
 protected:
  void SetUp() override {
    AddDiscFile("02_Contents/Content.pdf");
    AddDiscFile("05_Vellaro/Theme Booklets/70_1 IL RITORNO A DIO Parte 1.pdf");
  }
};

TEST_F(DiscLinkTest, ALinkThatLeavesTheDiscIsAMissingFile) {
  // These targets really exist, so a refusal below comes from where they lie and not from a
  // missing file.
  WriteFile(root() / "outside/secret.txt", "outside");
  WriteFile(root() / "outside/folder/inner.txt", "outside");
  fs::create_symlink(root() / "outside/secret.txt", disc() / "absolute.txt");
  fs::create_symlink("../outside/secret.txt", disc() / "relative.txt");
  fs::create_symlink("/etc/passwd", disc() / "02_Contents/passwd.pdf");
  // Puts the way out in the middle of a path: 05_Vellaro\linked\inner.txt has plain names
  // throughout and still ends outside, so a look at the text for ".." would not catch it.
  fs::create_directory_symlink(root() / "outside/folder", disc() / "05_Vellaro/linked");
  fs::create_symlink("relative.txt", disc() / "chain.txt");  // a link inside to a link outside
  fs::create_symlink(root() / "nowhere.txt", disc() / "dangling.txt");
  const std::string_view refused[] = {
      "absolute.txt", "relative.txt", "02_Contents\\passwd.pdf", "05_Vellaro\\linked",
      "05_Vellaro\\linked\\inner.txt", "05_VELLARO\\LINKED\\inner.txt", "chain.txt",
  };
  for (std::string_view relative : refused) {
    EXPECT_FALSE(ResolveDiscPath(disc().string() + "/", relative)) << relative;
    // A new resolver for each name, so a folder list kept from one case cannot decide the next.
    EXPECT_FALSE(DiscResolver(disc().string() + "/", FolderLookup::ListOnce).Resolve(relative)) << relative;
    EXPECT_FALSE(FileExists(relative)) << relative;
    EXPECT_FALSE(DirectoryExists(relative)) << relative;
  }
  // A link to nothing is missing wherever it points.
  const auto dangling = DiscResolver(disc().string() + "/").Resolve("dangling.txt");
  // Two different answers: an empty result means refused, an entry of type not_found means nothing
  // is there. The dangling link gets the second, even though its target would lie outside disc().
  ASSERT_TRUE(dangling);
  EXPECT_EQ(dangling->type, fs::file_type::not_found);
  EXPECT_FALSE(FileExists("dangling.txt"));
}

TEST_F(DiscLinkTest, ALinkWithinTheDiscIsFollowed) {
  fs::create_symlink("02_Contents/Content.pdf", disc() / "content.pdf");
  fs::create_directory_symlink(disc() / "05_Vellaro", disc() / "collection");
  fs::create_symlink("missing.pdf", disc() / "dangling.pdf");
  // The expected path keeps the name of the link, not of its target: Collection\theme booklets
  // gives collection/Theme Booklets, with the case matched before and behind the link. The type is
  // that of the target.
  const struct {
    std::string_view relative;
    std::string expected;  // relative to the disc, UTF-8
    fs::file_type type;
  } cases[] = {
      {"content.pdf", "content.pdf", fs::file_type::regular},
      {"collection", "collection", fs::file_type::directory},
      {"Collection\\theme booklets", "collection/Theme Booklets", fs::file_type::directory},
      {"dangling.pdf", "dangling.pdf", fs::file_type::not_found},
      {"02_Contents\\Content.pdf", "02_Contents/Content.pdf", fs::file_type::regular},
      {"02_Contents\\none\\deeper", "02_Contents/none/deeper", fs::file_type::not_found},
  };
  for (const FolderLookup lookup : {FolderLookup::Live, FolderLookup::ListOnce}) {
    for (const auto& c : cases) {
      DiscResolver resolver(disc().string() + "/", lookup);
      const auto entry = resolver.Resolve(c.relative);
      ASSERT_TRUE(entry) << c.relative;
      EXPECT_EQ(entry->path, fs::path(disc().string() + "/") / c.expected) << c.relative;
      EXPECT_EQ(entry->type, c.type) << c.relative;
    }
  }
  EXPECT_TRUE(FileExists("content.pdf"));
  EXPECT_TRUE(DirectoryExists("collection"));
}

// Reached through a link itself (a mount point, a folder of links), the disc's root is still the
// root: links into it stay inside.
TEST_F(DiscLinkTest, TheRootMayBeReachedThroughALink) {
  fs::create_directory_symlink(disc(), root() / "mounted");
  // The target's real path lies under disc(), while the resolver below gets mounted/ as its root.
  // The root has to be followed to its real folder too, or a comparison of the two would place
  // this file outside.
  fs::create_symlink(root() / "mounted/02_Contents/Content.pdf", disc() / "content.pdf");
  DiscResolver resolver(root() / "mounted/");
  const auto entry = resolver.Resolve("content.pdf");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->type, fs::file_type::regular);
}

class GetTempDirTest : public AppSandbox {};

TEST_F(GetTempDirTest, CreatesAPrivateFolderUnderTmpdir) {
  EXPECT_EQ(GetTempDir(), TempFolder().string() + "/");
  struct stat st {};
  // lstat and not stat: a link in this place would be reported as a link and fail S_ISDIR, where
  // stat would show the folder behind it.
  ASSERT_EQ(lstat(TempFolder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 takes in the set-id and sticky bits beside the nine permission bits, so none of
  // those may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(GetTempDir(), TempFolder().string() + "/") << "a second call reuses the folder";
}

TEST_F(GetTempDirTest, TightensTheModeOfAnExistingFolder) {
  fs::create_directory(TempFolder());
  // Sets the mode outright, since the one create_directory gives depends on the umask. GetTempDir
  // must then keep the folder and turn 0755 into 0700.
  chmod(TempFolder().c_str(), 0755);
  EXPECT_EQ(GetTempDir(), TempFolder().string() + "/");
  struct stat st {};
  ASSERT_EQ(lstat(TempFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A folder of someone else's (or a link, or a file) in the place of the shared folder: a fresh
// folder for this process serves instead, the same for every call.
TEST_F(GetTempDirTest, ARefusedFolderGivesWayToAFreshOneOfThisProcess) {
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link",
       [&] {
         fs::create_directory(root() / "elsewhere");
         fs::create_directory_symlink(root() / "elsewhere", TempFolder());
       }},
      {"a file", [&] { WriteFile(TempFolder(), "plain file"); }},
      {"a folder of another user",
       [&] {
         fs::create_directory(TempFolder());
         // GTEST_SKIP returns from this lambda, not from the test, which is why the loop asks
         // IsSkipped after make. A skip ends the whole test, so this case stands last.
         if (chown(TempFolder().c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to give a folder away";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, as creating a link over an existing name throws.
    // remove_all takes away a link itself and leaves its target, so "elsewhere" needs a call of
    // its own.
    fs::remove_all(root() / "elsewhere");
    fs::remove_all(TempFolder());
    c.make();
    if (IsSkipped()) return;
    const fs::path fresh = GetTempDir();
    ASSERT_FALSE(fresh.empty());
    // The result ends in a slash, so the first parent_path strips just that and the second the
    // folder's name: /t/name-x/ gives /t/name-x, then /t.
    EXPECT_EQ(fresh.parent_path().parent_path(), tmpdir());
    EXPECT_TRUE(fresh.parent_path().filename().string().starts_with(TempFolder().filename().string() + "-"))
        << fresh;
    struct stat st {};
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(GetTempDir(), fresh) << "a second call reuses the fresh folder";
    EXPECT_FALSE(fs::exists(root() / "elsewhere" / fresh.parent_path().filename()));
  }
}

// A TMPDIR that names no folder to make one in counts as unset: the folder goes under /tmp. A
// relative one would put it wherever the program runs, on the disc: it counts as unset too.
TEST_F(GetTempDirTest, ATmpdirThatIsRelativeOrUnusableCountsAsUnset) {
  fs::create_directory(disc() / "tmp");
  const struct {
    const char* what;
    std::string value;
  } cases[] = {
      {"missing", (root() / "no such folder").string()},
      {"a file", (root() / "plain file").string()},
      {"relative", "tmp"},
      {"relative with a slash", "./tmp"},
      {"empty", ""},
  };
  WriteFile(root() / "plain file", "x");
  // Both accepted results begin with this text: for user 1000, /tmp/verbaluce-1000/ and a fresh
  // /tmp/verbaluce-1000-x/ pass the prefix test below alike.
  const std::string shared = "/tmp/verbaluce-" + std::to_string(geteuid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test_fixtures::ScopedEnv env("TMPDIR", c.value);
    const std::string folder = GetTempDir().string();
    // The shared folder, or a fresh one of this process beside it where someone else holds it.
    EXPECT_EQ(folder.rfind(shared, 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::is_empty(disc() / "tmp"));
  }
}

TEST_F(GetTempDirTest, TheUsersRuntimeFolderServesWhenItIsPrivate) {
  const fs::path runtime = root() / "run";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  const test_fixtures::ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
  // The runtime folder wins over TempFolder() here, and the name inside it carries no user number.
  EXPECT_EQ(GetTempDir(), (runtime / "verbaluce").string() + "/");
  struct stat st {};
  ASSERT_EQ(lstat((runtime / "verbaluce").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(GetTempDirTest, ARuntimeFolderThatIsNotPrivateIsPassedOver) {
  const fs::path runtime = root() / "run";
  const struct {
    const char* what;
    std::optional<std::string> value;
    std::function<void()> make;
  } cases[] = {
      {"unset", std::nullopt, [] {}},
      {"empty", "", [] {}},
      {"relative", "run", [&] { fs::create_directory(runtime); }},
      {"readable by others", runtime.string(),
       [&] {
         fs::create_directory(runtime);
         chmod(runtime.c_str(), 0755);
       }},
      {"a link to a private folder", runtime.string(),
       [&] {
         fs::create_directory(root() / "private");
         chmod((root() / "private").c_str(), 0700);
         // The folder behind the link has mode 0700, so it is the link that rules this one out,
         // not the permissions.
         fs::create_directory_symlink(root() / "private", runtime);
       }},
      {"missing", runtime.string(), [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with neither folder. After the link case this removes the link and the next
    // line its target; a leftover here would give the "missing" case a folder.
    fs::remove_all(runtime);
    fs::remove_all(root() / "private");
    c.make();
    const test_fixtures::ScopedEnv env("XDG_RUNTIME_DIR", c.value);
    EXPECT_EQ(GetTempDir(), TempFolder().string() + "/");
  }
}

}  // namespace

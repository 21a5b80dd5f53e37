// verbaluce-cd iso DISC OUT.iso: an ISO 9660 image of a disc folder, with Joliet names of up to
// 103 characters (booklet names are longer than 64) and Rock Ridge, made by xorriso.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "output_text.h"
#include "publisher/disc_names.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

int IsoUsage(const std::string& problem) {
  std::fprintf(stderr, "verbaluce-cd iso: %s\nusage: verbaluce-cd iso DISC OUT.iso\n", problem.c_str());
  return 2;
}

}  // namespace

int CmdIso(const Arguments& args) {
  if (args.size() != 2) return IsoUsage(args.size() < 2 ? "a disc folder and an image name are needed" : "too many arguments");
  for (const std::string& a : args)
    if (a.rfind("-", 0) == 0) return IsoUsage("unknown option " + a);
  const fs::path disc = args[0], image = args[1];
  std::error_code ec;
  if (!fs::is_directory(disc, ec)) {
    std::fprintf(stderr, "verbaluce-cd iso: %s: not a folder\n", disc.c_str());
    return 2;
  }
  // Checked before xorriso starts, so that a refused name costs no image run; the status is 1, a
  // verdict on the disc, not 2.
  if (const std::vector<std::string> refused = RefusedDiscNames(disc); !refused.empty()) {
    PrintRefusedNames("iso", refused, "no image written");
    return 1;
  }
  if (!fs::exists(disc / "registry.sig", ec))
    std::fprintf(stderr, "verbaluce-cd iso: warning: %s has no registry.sig; the program will not start from it\n",
                 disc.c_str());

  // The image is written under a temporary name and renamed once xorriso has finished.
  const fs::path temporary = fs::path(image).concat(".part");
  // Clears what an interrupted run may have left; that there is usually nothing to remove is no
  // error, hence the ignored ec.
  fs::remove(temporary, ec);
  // ISO level 3 lets a single file reach 4 GiB and more.
  std::vector<std::string> argv_storage = {
      "xorriso", "-as", "mkisofs", "-quiet", "-input-charset", "utf-8", "-V", "VERBALUCE",
      "-J", "-joliet-long", "-r", "-iso-level", "3", "-o", fs::absolute(temporary).string(),
      fs::absolute(disc).string()};  // absolute paths: never taken for options
  std::vector<char*> argv;
  // The pointers lead into the strings of argv_storage, which must not change or go away before
  // the spawn; the list has to end with a null pointer.
  for (std::string& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks xorriso up in PATH and returns the error number itself, so the message is
  // made from spawn_error and not from errno.
  const int spawn_error = posix_spawnp(&pid, "xorriso", nullptr, nullptr, argv.data(), environ);
  if (spawn_error != 0) {
    std::fprintf(stderr, "verbaluce-cd iso: cannot run xorriso (%s); install the package xorriso\n",
                 std::strerror(spawn_error));
    return 2;
  }
  int status = 0;
  // A signal can interrupt the wait while xorriso is still running; the wait is then taken up
  // again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An xorriso ended by a signal counts as failed too, and its partial image is removed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fs::remove(temporary, ec);
    std::fprintf(stderr, "verbaluce-cd iso: xorriso failed; no image written\n");
    return 2;
  }
  // The temporary file lies in the image's own folder ("a.iso" gives "a.iso.part"), so the rename
  // stays on one file system and replaces an earlier image in one step. Until then the earlier
  // image is untouched.
  fs::rename(temporary, image, ec);
  if (ec) {
    fs::remove(temporary, ec);
    std::fprintf(stderr, "verbaluce-cd iso: %s: %s\n", image.c_str(), ec.message().c_str());
    return 2;
  }
  std::printf("wrote %s (%ju bytes)\n", image.c_str(), static_cast<std::uintmax_t>(fs::file_size(image, ec)));
  return 0;
}

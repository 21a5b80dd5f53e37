// A folder that goes away as a disc taken out of its drive does, for the tests of reading a disc
// that is removed while the program runs.
//
//   verbaluce-vanishing-folder SOURCE MOUNTPOINT
//
// Serves the files of SOURCE read-only at MOUNTPOINT (a file system in user space) and writes
// "mounted" on standard output once it does. At a line on standard input (or its end) it drops
// what the system keeps in memory of every file read so far, so that no page of them can be
// had any more, unmounts and ends: from then on every access to the folder and to its open or
// mapped files fails. Exit status 3, with the reason on standard error, when it cannot mount.
#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

std::string source;
std::mutex opened_mutex;
std::set<std::string> opened;  // the paths of the files opened so far

std::string Source(const char* path) { return source + path; }

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  if (::lstat(Source(path).c_str(), st) != 0) return -errno;
  st->st_mode &= ~0222;
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  DIR* dir = ::opendir(Source(path).c_str());
  if (!dir) return -errno;
  while (const dirent* entry = ::readdir(dir)) fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
  ::closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = ::open(Source(path).c_str(), O_RDONLY);
  if (fd < 0) return -errno;
  info->fh = static_cast<std::uint64_t>(fd);
  std::lock_guard lock(opened_mutex);
  opened.insert(path);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  const ssize_t got = ::pread(static_cast<int>(info->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Release(const char*, fuse_file_info* info) {
  ::close(static_cast<int>(info->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: verbaluce-vanishing-folder SOURCE MOUNTPOINT\n");
    return 2;
  }
  source = argv[1];
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;

  char* fuse_argv[] = {argv[0], nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
  fuse* fs = fuse_new(&args, &operations, sizeof operations, nullptr);
  if (!fs) {
    std::fprintf(stderr, "cannot set up the file system\n");
    return 3;
  }
  if (fuse_mount(fs, argv[2]) != 0) {
    std::fprintf(stderr, "cannot mount %s (no /dev/fuse, or no right to mount here)\n", argv[2]);
    fuse_destroy(fs);
    return 3;
  }
  std::thread loop([fs] { fuse_loop(fs); });
  std::printf("mounted\n");
  std::fflush(stdout);

  std::string line;
  std::getline(std::cin, line);
  {
    std::lock_guard lock(opened_mutex);
    for (const std::string& path : opened) fuse_invalidate_path(fs, path.c_str());
  }
  fuse_unmount(fs);
  // Ending the process closes the connection: the system fails what is still open or mapped.
  std::fflush(nullptr);
  _exit(0);
}

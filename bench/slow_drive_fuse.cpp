// A read-only view of a folder that reads like a 24x CD-ROM drive: one head for every file, each
// read waits (size / 3.6 MB/s) and a read that does not go on where the last one ended waits a
// seek (100 ms) more. For benchmarks of what competes for the drive (bench/search_during_verification.sh).
//
//   slow_drive_fuse SOURCE MOUNTPOINT [FUSE OPTIONS]     (unmount with fusermount3 -u MOUNTPOINT)
// VERBALUCE_SLOW_DRIVE_LOG=FILE appends "reads BYTES seeks N" at unmount;
// VERBALUCE_SLOW_DRIVE_TRACE=FILE writes a line per directory and file read ("TIME dir PATH" or
// "TIME read PATH OFFSET SIZE").
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kBytesPerSecond = 3.6e6;
constexpr std::chrono::milliseconds kSeek{100};

std::string source;
std::mutex head;  // one read at a time, as one head reads
ino_t last_inode = 0;
off_t last_end = -1;
unsigned long long read_bytes = 0, seeks = 0;

FILE* trace = nullptr;  // VERBALUCE_SLOW_DRIVE_TRACE: a line per directory and file read

void Trace(const char* what, const char* path, off_t offset, std::size_t size) {
  if (!trace) return;
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::fprintf(trace, "%.3f %s %s %lld %zu\n", now, what, path, static_cast<long long>(offset), size);
}

std::string Source(const char* path) { return source + path; }

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  return lstat(Source(path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  DIR* dir = opendir(Source(path).c_str());
  if (!dir) return -errno;
  // A directory read is a seek and a block.
  {
    const std::lock_guard lock(head);
    Trace("dir", path, 0, 0);
    std::this_thread::sleep_for(kSeek);
    ++seeks;
    last_inode = 0;
  }
  while (const dirent* entry = readdir(dir)) fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
  closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = open(Source(path).c_str(), O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  fi->keep_cache = 1;  // the disc does not change
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  const int fd = static_cast<int>(fi->fh);
  struct stat st {};
  fstat(fd, &st);
  const std::lock_guard lock(head);
  Trace("read", path, offset, size);
  if (st.st_ino != last_inode || offset != last_end) {
    std::this_thread::sleep_for(kSeek);
    ++seeks;
  }
  const ssize_t got = pread(fd, buffer, size, offset);
  if (got < 0) return -errno;
  std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(got) / kBytesPerSecond));
  read_bytes += static_cast<unsigned long long>(got);
  last_inode = st.st_ino;
  last_end = offset + got;
  return static_cast<int>(got);
}

int Release(const char*, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t n = readlink(Source(path).c_str(), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

void Destroy(void*) {
  if (const char* log = std::getenv("VERBALUCE_SLOW_DRIVE_LOG")) {
    if (FILE* out = std::fopen(log, "a")) {
      std::fprintf(out, "reads %llu seeks %llu\n", read_bytes, seeks);
      std::fclose(out);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: slow_drive_fuse SOURCE MOUNTPOINT [FUSE OPTIONS]\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (!realpath(argv[1], resolved)) {
    std::perror(argv[1]);
    return 2;
  }
  source = resolved;
  if (const char* file = std::getenv("VERBALUCE_SLOW_DRIVE_TRACE")) {
    trace = std::fopen(file, "w");
    if (trace) setvbuf(trace, nullptr, _IOLBF, 0);
  }
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;
  operations.readlink = ReadLink;
  operations.destroy = Destroy;
  // argv without SOURCE: the program, the mount point and the options.
  std::string program = argv[0];
  std::vector<char*> args = {program.data()};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}

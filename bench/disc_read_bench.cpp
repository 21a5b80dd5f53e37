// What a first search brings in from the disc: the page cache is emptied for every file of the
// disc (posix_fadvise POSIX_FADV_DONTNEED, after the files are synced), a fresh
// `verbaluce-cd search` runs, and the pages of the disc's files that are then in the cache are
// counted (mincore). Reported per disc and query: the bytes brought in, the regions they form
// (runs of pages in a file: each a seek on the drive) and a 24x drive's time for them, bytes /
// 3.6 MB/s + regions x 100 ms; with the side index "09_data\qz.idx" and without it (moved away).
//
// Discs: 1,000 and 9,000 proclamations made by `verbaluce-cd demo`, and 30,000: the pages of
// three 9,999-proclamation demo discs of different seeds under the numbers NNNN, NNNNa and
// NNNNb, indexed with `verbaluce-cd index`.
//
//   build/bench/disc_read_bench [SIZES...]     (default 1000 9000 30000)
//   VERBALUCE_BENCH_DISCS=DIR   keeps the discs in DIR (disc-N) and reuses them
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/codepage.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/qztools_unicode.h"

#include "object_files.h"
#include "process_run_posix.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBytesPerSecond = 3.6e6;
constexpr double kSeekSeconds = 0.1;

void MustRun(const std::vector<std::string>& argv, const fs::path& out) {
  if (RunProcess(argv, out).status != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed");
}

std::vector<fs::path> DiscFiles(const fs::path& disc) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(disc))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// Writes back and drops every page of the disc's files from the cache.
void EmptyCache(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    fdatasync(fd);
    if (posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) throw std::runtime_error("posix_fadvise failed");
    close(fd);
  }
}

struct Residency {
  std::uint64_t bytes = 0;
  std::size_t regions = 0;
  std::map<std::string, std::uint64_t> by_file;
};

Residency Resident(const fs::path& disc, const std::vector<fs::path>& files) {
  Residency r;
  const long page = sysconf(_SC_PAGESIZE);
  for (const fs::path& file : files) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat st {};
    fstat(fd, &st);
    if (st.st_size == 0) {
      close(fd);
      continue;
    }
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) continue;
    const std::size_t pages = (static_cast<std::size_t>(st.st_size) + page - 1) / page;
    std::vector<unsigned char> in(pages);
    mincore(map, static_cast<std::size_t>(st.st_size), in.data());
    munmap(map, static_cast<std::size_t>(st.st_size));
    std::uint64_t bytes = 0;
    for (std::size_t p = 0; p < pages; ++p) {
      if (!(in[p] & 1)) continue;
      bytes += std::min<std::uint64_t>(page, static_cast<std::uint64_t>(st.st_size) - p * page);
      if (p == 0 || !(in[p - 1] & 1)) ++r.regions;
    }
    if (bytes) r.by_file[fs::relative(file, disc).string()] = bytes;
    r.bytes += bytes;
  }
  return r;
}

// The disc of `size` proclamations in folder, made unless it is there.
fs::path Disc(const fs::path& folder, int size) {
  const fs::path disc = folder / ("disc-" + std::to_string(size));
  if (fs::exists(disc / "09_data" / "qz.od")) return disc;
  std::fprintf(stderr, "making the disc of %d proclamations ...\n", size);
  const fs::path log = folder / "make.txt";
  if (size <= 9999) {
    MustRun({VERBALUCE_CD_PROGRAM, "demo", disc.string(), "--proclamations", std::to_string(size)}, log);
    return disc;
  }
  // Up to three demo discs, their pages as NNNN, NNNNa and NNNNb.
  const char* suffixes[] = {"", "a", "b"};
  int left = size;
  for (int part = 0; part < 3 && left > 0; ++part) {
    const int count = std::min(left, 9999);
    left -= count;
    const fs::path source = part == 0 ? disc : folder / ("part-" + std::to_string(part));
    MustRun({VERBALUCE_CD_PROGRAM, "demo", source.string(), "--proclamations", std::to_string(count), "--seed",
             std::to_string(26 + part)},
            log);
    if (part == 0) continue;
    for (const auto& entry : fs::recursive_directory_iterator(source / "07_HTML")) {
      const fs::path p = entry.path();
      const std::string stem = p.stem().string();
      if (!entry.is_regular_file() || p.extension() != ".html" || stem.size() != 4 ||
          stem.find_first_not_of("0123456789") != std::string::npos)
        continue;
      fs::copy_file(p, disc / "07_HTML" / p.parent_path().filename() / (stem + suffixes[part] + ".html"),
                    fs::copy_options::overwrite_existing);
    }
    fs::remove_all(source);
  }
  MustRun({VERBALUCE_CD_PROGRAM, "index", disc.string()}, log);
  return disc;
}

struct Query {
  std::string name;
  std::vector<std::string> terms;
};

// A rare word (a list of 30 to 45 numbers, at least 8 letters), two common words (1,500 to
// 2,500 numbers) and a 3-letter term, by fixed rules over the index.
std::vector<Query> PickQueries(const fs::path& disc) {
  const auto index = ReadContainer<DMap>(disc / "09_data" / "qz.od");
  const auto stop = ReadContainer<DSet>(disc / "09_data" / "qzs.od");
  const std::size_t pages = static_cast<std::size_t>(std::count_if(
      fs::recursive_directory_iterator(disc / "07_HTML"), {}, [](const auto& e) { return e.path().extension() == ".html"; }));
  const double scale = static_cast<double>(pages) / 9000.0;
  std::vector<std::string> rare, common;
  std::string three;
  for (DIterator it = index->First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    const std::u16string w(it.CurrentRef().WideStringView());
    it.UseValue();
    if (stop->Contains(Atom::WideString(w))) continue;
    if (!std::all_of(w.begin(), w.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })) continue;
    std::size_t n = 0;
    ForEachNumber(it.CurrentRef().WideStringView(), [&](std::u16string_view) { ++n; });
    if (n >= 30 * scale && n <= 45 * scale && w.size() >= 8) rare.push_back(WideToUtf8(w));
    if (n >= 1500 * scale && n <= 2500 * scale && w.size() >= 6) common.push_back(WideToUtf8(w));
    if (three.empty() && n >= 1500 * scale && w.size() >= 5 && !stop->Contains(Atom::WideString(w.substr(0, 3))))
      three = WideToUtf8(w.substr(0, 3));
  }
  std::vector<Query> queries;
  if (!rare.empty()) queries.push_back({"rare word", {rare[rare.size() / 2]}});
  if (common.size() >= 2) queries.push_back({"two common words", {common[common.size() / 3], common[2 * common.size() / 3]}});
  if (!three.empty()) queries.push_back({"a 3-letter term", {three}});
  return queries;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 9000, 30000};
  ProcessStart();
  try {
    fs::path folder;
    bool keep = false;
    if (const char* dir = std::getenv("VERBALUCE_BENCH_DISCS")) {
      folder = dir;
      keep = true;
      fs::create_directories(folder);
    } else {
      std::string pattern = (fs::temp_directory_path() / "disc-read-bench-XXXXXX").string();
      if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
      folder = pattern;
    }
    std::printf("%-8s %-18s %-12s %10s %8s %7s %9s  %s\n", "pages", "query", "side index", "bytes", "% qz.od",
                "regions", "24x s", "files read (KB)");
    for (const int size : sizes) {
      const fs::path disc = Disc(folder, size);
      const fs::path side = disc / "09_data" / "qz.idx", aside = folder / "qz.idx.aside";
      const std::uint64_t qz = fs::file_size(disc / "09_data" / "qz.od");
      for (const Query& q : PickQueries(disc)) {
        std::string outputs[2];
        for (int with = 1; with >= 0; --with) {
          if (!with) fs::rename(side, aside);
          std::vector<std::string> search = {VERBALUCE_CD_PROGRAM, "search", disc.string()};
          search.insert(search.end(), q.terms.begin(), q.terms.end());
          const std::vector<fs::path> files = DiscFiles(disc);
          EmptyCache(files);
          const int status = RunProcess(search, folder / "out.txt").status;
          const Residency r = Resident(disc, files);
          if (!with) fs::rename(aside, side);
          std::ifstream in(folder / "out.txt", std::ios::binary);
          outputs[with] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
          if (status != 0) throw std::runtime_error("the search for " + q.name + " failed");
          std::string read;
          for (const auto& [file, bytes] : r.by_file) read += " " + file + " " + std::to_string(bytes / 1024);
          std::printf("%-8d %-18s %-12s %10llu %7.1f%% %7zu %9.2f %s\n", size, q.name.c_str(), with ? "yes" : "no",
                      static_cast<unsigned long long>(r.bytes), 100.0 * static_cast<double>(r.bytes) / static_cast<double>(qz),
                      r.regions, static_cast<double>(r.bytes) / kBytesPerSecond + static_cast<double>(r.regions) * kSeekSeconds,
                      read.c_str());
          std::fflush(stdout);
        }
        if (outputs[0] != outputs[1]) throw std::runtime_error("other hits without the side index for " + q.name);
      }
      for (const Query& q : PickQueries(disc)) {
        std::string terms;
        for (const std::string& t : q.terms) terms += " " + t;
        std::printf("%-8d %s:%s\n", size, q.name.c_str(), terms.c_str());
      }
      std::printf("%-8d qz.od %.1f MB, qz.idx %.1f MB\n", size, static_cast<double>(qz) / 1e6,
                  static_cast<double>(fs::file_size(side)) / 1e6);
    }
    if (!keep) fs::remove_all(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "disc_read_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Helpers of the tools' tests: running a program as a process with a time limit, temporary
// folders, and whole-file reads and writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ProcessResult {
  int exit_code = -1;  // -1 when the process was killed by a signal or the time limit
  std::string out, err;
  bool timed_out = false;
};

struct ProcessOptions {
  std::filesystem::path working_directory;       // empty: the test's
  std::map<std::string, std::string> environment;  // set on top of the test's environment
  std::chrono::seconds timeout{120};
};

// Runs program with the arguments and waits for it, at most options.timeout; a process still
// running then is killed with its process group. The process gets a fresh TMPDIR of its own
// unless the environment names one.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// verbaluce-cd with the arguments.
ProcessResult RunTool(const std::vector<std::string>& args, const ProcessOptions& options = {});

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);
// Creates the parent folders as needed.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The search files as plain containers: the DMap of wide strings of "qz.od" or "qzt.od" and the
// DSet of "qzs.od". Throws when the file does not hold a container of that class and kind.
std::map<std::u16string, std::u16string> ReadWideMapFile(const std::filesystem::path& path);
std::vector<std::u16string> ReadWideSetFile(const std::filesystem::path& path);

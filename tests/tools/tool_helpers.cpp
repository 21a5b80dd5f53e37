/*
 * Runs programs for the tests and reads back what they leave. RunProcess starts a child with its
 * output sent to files, polls until it ends or its time is up, and returns exit code and text;
 * RunTool does this for the tool under test. TempFolder owns a folder that is deleted with the
 * object, and the wide readers turn object files into standard containers that tests can compare.
 */
#include "tools/tool_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace fs = std::filesystem;

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  TempFolder capture;
  const fs::path out_file = capture.path() / "out", err_file = capture.path() / "err";
  std::vector<std::string> argv_storage{program};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  // These pointers refer into argv_storage, which must not grow from here on; execvp needs the
  // closing null.
  std::vector<char*> argv;
  for (std::string& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // A process group of its own lets the timeout kill the child together with processes it
    // started.
    setpgid(0, 0);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers copied from the test process. Codes 126 and
    // 127 stand for a failed setup and a failed execvp.
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    // A temporary folder of its own: the verification uses fixed file names in it, and tests
    // run in parallel.
    setenv("TMPDIR", capture.path().c_str(), 1);
    // Set after TMPDIR, so a test can replace that too.
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      // The group does not exist yet if the child has not reached setpgid, hence the second kill
      // by process id; the blocking waitpid then reaps the child.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After a timeout or a death by signal, exit_code keeps its initial value.
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = ReadFileBytes(out_file);
  result.err = ReadFileBytes(err_file);
  return result;
}

ProcessResult RunTool(const std::vector<std::string>& args, const ProcessOptions& options) {
  return RunProcess(VERBALUCE_CD_TOOL, args, options);
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "verbaluce-tools-test-XXXXXX").string();
  // mkdtemp writes the real name over the six X's, so pattern then holds the path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::map<std::u16string, std::u16string> ReadWideMapFile(const fs::path& path) {
  std::unique_ptr<TObject> object = ReadObjectFile(path);
  if (!object || object->ClassName() != "DMap") throw std::runtime_error(path.string() + ": not a DMap");
  const auto* map = ObjectAs<DMap>(object.get());
  std::map<std::u16string, std::u16string> pairs;
  for (DIterator it = map->First(); !it.IsEnd(); it.Next()) {
    // UseKey and UseValue choose what Current gives, so the key is taken out before the switch.
    it.UseKey();
    std::u16string key = it.Current().AsWideString();
    it.UseValue();
    pairs.emplace(std::move(key), it.Current().AsWideString());
  }
  return pairs;
}

std::vector<std::u16string> ReadWideSetFile(const fs::path& path) {
  std::unique_ptr<TObject> object = ReadObjectFile(path);
  if (!object || object->ClassName() != "DSet") throw std::runtime_error(path.string() + ": not a DSet");
  // A vector keeps the file's order, so tests check that too; an empty set gives an empty vector.
  std::vector<std::u16string> elements;
  for (DIterator it = ObjectAs<DSet>(object.get())->First(); !it.IsEnd(); it.Next())
    elements.push_back(it.Current().AsWideString());
  return elements;
}

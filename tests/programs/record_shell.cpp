// Stands in for the desktop launcher in tests (VERBALUCE_SHELL): appends "WORKDIR<TAB>VERB<TAB>FILE"
// to the file named by VERBALUCE_SHELL_LOG, WORKDIR the working directory it was started in, and
// ends with the exit status that VERBALUCE_SHELL_STATUS names (0 when it is not set), as a
// launcher does that finds no program for the file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/native_file.h"
#include "base/process.h"

int main(int argc, char** argv) {
  UseBinaryUtf8Streams();
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  const std::optional<std::string> log = EnvironmentVariable("VERBALUCE_SHELL_LOG");
  if (!log || arguments.size() < 3) return 2;
  std::error_code ec;
  const std::string line = PathToUtf8(std::filesystem::current_path(ec)) + "\t" + arguments[1] + "\t" + arguments[2] + "\n";
  std::FILE* out = std::fopen(log->c_str(), "ab");
  if (!out) return 2;
  std::fwrite(line.data(), 1, line.size(), out);
  if (std::fclose(out) != 0) return 2;
  const std::optional<std::string> status = EnvironmentVariable("VERBALUCE_SHELL_STATUS");
  return status ? std::atoi(status->c_str()) : 0;
}

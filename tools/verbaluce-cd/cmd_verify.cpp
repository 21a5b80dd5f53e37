// verbaluce-cd verify [--full] DISC: the start program's disc verification without a window.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/native_file.h"
#include "commands.h"
#include "verify/autorun_check.h"

namespace {

// Prints each report as a line: "progress PCT TEXT", "log TEXT[ | DATA]" and "unlisted PATH", in
// UTF-8.
class PrintedProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    std::printf("progress %d %s\n", int(progress), WideToUtf8(text).c_str());
    std::fflush(stdout);
  }
  void HideStatus() override {}
  void Logged(std::string_view text, std::string_view data) override {
    std::string line = "log " + NarrowToUtf8(text);
    if (!data.empty()) line += " | " + NarrowToUtf8(data);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void Unlisted(std::string_view disc_relative) override {
    std::printf("unlisted %s\n", NarrowToUtf8(disc_relative).c_str());
    std::fflush(stdout);
  }
};

int Usage() {
  std::fputs("usage: verbaluce-cd verify [--full] DISC\n", stderr);
  return 2;
}

}  // namespace

int CmdVerify(const Arguments& args) {
  bool full = false;
  std::string disc;
  for (const std::string& arg : args) {
    if (arg == "--full") {
      full = true;
    } else if (arg.starts_with("--") || !disc.empty()) {
      return Usage();
    } else {
      disc = arg;
    }
  }
  if (disc.empty()) return Usage();
  std::error_code ec;
  if (!std::filesystem::is_directory(PathFromUtf8(disc), ec)) {
    std::fprintf(stderr, "verbaluce-cd verify: not a folder: %s\n", disc.c_str());
    return 2;
  }
  // The verification resolves every name against the current directory, as the start program
  // does on the disc's root.
  std::filesystem::current_path(PathFromUtf8(disc), ec);
  if (ec) {
    std::fprintf(stderr, "verbaluce-cd verify: %s: %s\n", disc.c_str(), ec.message().c_str());
    return 2;
  }

  PrintedProgress progress;
  StopSignal stop;
  VerificationOptions options;
  options.check_all_files = full;
  TCheckInstallation check(progress, options, stop);
  const VerificationResult result = check.Execute();
  if (result.outcome == VerificationResult::Outcome::Passed) {
    std::puts("verification passed");
    return 0;
  }
  std::printf("verification failed: %s\n", NarrowToUtf8(result.reason).c_str());
  return 1;
}

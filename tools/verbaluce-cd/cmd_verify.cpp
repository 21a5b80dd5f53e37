// verbaluce-cd verify [--full] DISC: the start program's disc verification without a window.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/native_file.h"
#include "commands.h"
#include "output_text.h"
#include "verify/autorun_check.h"

namespace {

void PrintLine(const std::string& utf8) {
  std::printf("%s\n", PrintableLine(utf8).c_str());
  std::fflush(stdout);
}

// Prints each report as a line: "progress PCT TEXT", "log TEXT[ | DATA]" and "unlisted PATH", in
// UTF-8; the names and texts that come from the disc cannot break or colour a line.
class PrintedProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    PrintLine("progress " + std::to_string(progress) + " " + WideToUtf8(text));
  }
  void HideStatus() override {}
  void Logged(std::string_view text, std::string_view data) override {
    std::string line = "log " + NarrowToUtf8(text);
    if (!data.empty()) line += " | " + NarrowToUtf8(data);
    PrintLine(line);
  }
  void Unlisted(std::string_view disc_relative) override { PrintLine("unlisted " + NarrowToUtf8(disc_relative)); }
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
    PrintError("verify", "not a folder: " + disc);
    return 2;
  }
  // The verification resolves every name against the current directory, as the start program
  // does on the disc's root.
  std::filesystem::current_path(PathFromUtf8(disc), ec);
  if (ec) {
    PrintFileError("verify", disc, ec.message());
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
  PrintLine("verification failed: " + NarrowToUtf8(result.reason));
  return 1;
}

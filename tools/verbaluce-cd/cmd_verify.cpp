// verbaluce-cd verify [--full] DISC: the start program's disc verification without a window; for
// an ISO image, the verification of each of its trees (VerifyIsoImage).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/native_file.h"
#include "commands.h"
#include "output_text.h"
#include "verify_run.h"

// Flushes after each line, so that a reader behind a pipe sees the verification advance while it
// runs.
void PrintedProgress::PrintLine(const std::string& utf8) const {
  std::printf("%s%s\n", prefix_.c_str(), PrintableLine(utf8).c_str());
  std::fflush(stdout);
}

// quiet_ silences the progress lines alone; log and unlisted lines still appear.
void PrintedProgress::ReportProgress(std::u16string_view text, std::int32_t progress) {
  if (!quiet_) PrintLine("progress " + std::to_string(progress) + " " + WideToUtf8(text));
}

void PrintedProgress::Logged(std::string_view text, std::string_view data) {
  std::string line = "log " + NarrowToUtf8(text);
  if (!data.empty()) line += " | " + NarrowToUtf8(data);
  PrintLine(line);
}

void PrintedProgress::Unlisted(std::string_view disc_relative) { PrintLine("unlisted " + NarrowToUtf8(disc_relative)); }

// Changes the current directory of the whole process while it runs, so two verifications cannot
// run side by side and a relative path means something else in between. A folder that cannot be
// entered throws filesystem_error, which CmdVerify turns into status 2.
VerificationResult VerifyDiscFolder(const std::filesystem::path& disc, bool full, VerificationProgress& progress) {
  // The verification resolves every name against the current directory, as the start program
  // does on the disc's root.
  const std::filesystem::path earlier = std::filesystem::current_path();
  std::filesystem::current_path(disc);
  StopSignal stop;
  VerificationOptions options;
  options.check_all_files = full;
  TCheckInstallation check(progress, options, stop);
  const VerificationResult result = check.Execute();
  std::error_code ec;
  // The form with an error code does not throw, so a failed return to the earlier directory does
  // not lose the result.
  std::filesystem::current_path(earlier, ec);
  return result;
}

namespace {

int Usage() {
  std::fputs("usage: verbaluce-cd verify [--full] DISC|IMAGE.iso\n", stderr);
  return 2;
}

}  // namespace

int CmdVerify(const Arguments& args) {
  bool full = false;
  std::string disc;
  for (const std::string& arg : args) {
    if (arg == "--full") {
      // --full may stand before or after the disc.
      full = true;
    } else if (arg.starts_with("--") || !disc.empty()) {
      return Usage();
    } else {
      disc = arg;
    }
  }
  if (disc.empty()) return Usage();
  std::error_code ec;
  // A regular file is taken for an image. full is not handed on, because VerifyIsoImage checks
  // every file's digest in any case.
  if (std::filesystem::is_regular_file(PathFromUtf8(disc), ec)) return VerifyIsoImage(disc);
  if (!std::filesystem::is_directory(PathFromUtf8(disc), ec)) {
    PrintError("verify", "not a folder or an image: " + disc);
    return 2;
  }
  PrintedProgress progress;
  VerificationResult result;
  try {
    result = VerifyDiscFolder(PathFromUtf8(disc), full, progress);
  } catch (const std::filesystem::filesystem_error& e) {
    PrintFileError("verify", disc, e.code().message());
    return 2;
  }
  if (result.outcome == VerificationResult::Outcome::Passed) {
    std::puts("verification passed");
    return 0;
  }
  // Goes through PrintLine so that control characters in the reason are escaped as in the other
  // lines.
  progress.PrintLine("verification failed: " + NarrowToUtf8(result.reason));
  return 1;
}

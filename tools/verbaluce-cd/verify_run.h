// The disc verification as the verify command runs it, shared by its folder and image forms.
#pragma once

#include <filesystem>
#include <string>

#include "verify/autorun_check.h"

// Prints each report as a line after prefix: "progress PCT TEXT" (unless quiet), "log TEXT[ |
// DATA]" and "unlisted PATH", in UTF-8; the names and texts that come from the disc cannot break
// or colour a line.
class PrintedProgress : public VerificationProgress {
 public:
  explicit PrintedProgress(std::string prefix = {}, bool quiet = false)
      : prefix_(std::move(prefix)), quiet_(quiet) {}
  void ReportProgress(std::u16string_view text, std::int32_t progress) override;
  void HideStatus() override {}
  void Logged(std::string_view text, std::string_view data) override;
  void Unlisted(std::string_view disc_relative) override;
  void PrintLine(const std::string& utf8) const;

 private:
  std::string prefix_;
  bool quiet_;
};

// Verifies the disc folder as the start program does on its root (the current directory is
// changed to it and back). Throws std::filesystem::filesystem_error when the folder cannot be
// entered.
VerificationResult VerifyDiscFolder(const std::filesystem::path& disc, bool full, VerificationProgress& progress);

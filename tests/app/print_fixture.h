// The sandbox of the print tests: an archive of the given entries on the sandbox's disc, opened
// as the program opens it, and a print by number that records its notices.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/proclamations.h"
#include "fixtures/disc_sandbox.h"

class PrintSandbox : public AppSandbox {
 protected:
  void OpenArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(disc() / "05_Vellaro");
    MakeZip(disc() / "05_Vellaro" / "data.zip", entries);
    archive_.Open(ProclamationArchivePath());
  }
  bool Print(std::u16string_view number) {
    return PrintProclamation(&archive_, number,
                             [&](const std::u16string& text) { notices_.push_back(text); });
  }
  Launch PrintLaunch(const std::string& copy) const {
    return {TempFolder().string(), "print", (TempFolder() / copy).string()};
  }

  ProclamationArchive archive_;
  std::vector<std::u16string> notices_;
};

// The demo disc: a complete disc folder made from the generated corpus, with every file that
// the start program opens, searches and checks, signed at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct DemoOptions {
  std::size_t proclamations = 300;
  std::uint64_t seed = 1;
  std::filesystem::path key;                      // private signing key (PEM)
  std::filesystem::path ed25519_key;              // private Ed25519 key (PEM); empty: none
  // The start programs to put on the disc, stripped of their symbols: a Windows program (a file
  // that begins with "MZ") at the root as verbaluce-autorun.exe, which autorun.inf names; a Linux
  // program as kDemoLinuxFolder/verbaluce-autorun, which the autorun script starts, or a folder
  // that holds it with its libraries (scripts/make-linux-bundle.sh), whose files go to
  // kDemoLinuxFolder. At most one of each system.
  std::vector<std::filesystem::path> programs;
  std::function<void(const std::string&)> progress;  // one line per step
};

struct DemoSummary {
  std::size_t proclamations = 0;
  std::size_t without_title = 0;
  std::size_t missing_from_archive = 0;
  std::size_t booklets = 0;
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  // Why this build's start program would take the disc for a wrong one (KeyTrustWarnings); empty
  // when it trusts the keys the disc is signed with.
  std::vector<std::string> key_warnings;
  // A Linux program went on the disc without the folder of its libraries: it starts only where
  // they are installed.
  bool bare_linux_program = false;
};

// Where the program goes on the disc, and the name the autorun script starts.
inline constexpr const char* kDemoProgramName = "verbaluce-autorun";
// The disc's folder of the Linux program and what it needs beside it.
inline constexpr const char* kDemoLinuxFolder = "linux";

// Writes the disc into dir, which must not exist or be empty. The disc is made in a temporary
// folder beside it and renamed into place once it is complete and signed, so a failure leaves
// no half-made disc. The same seed and count give the same files, but for the signature's
// random padding. Throws std::runtime_error (or std::invalid_argument for bad options).
DemoSummary WriteDemoDisc(const std::filesystem::path& dir, const DemoOptions& options);

// The names a disc may hold: every reader must find each file under the name the registry gives
// it. Windows refuses some names outright, and the Joliet tree of the ISO image (what Windows
// reads) cuts or renames others, so a disc with such a name passes on Linux and fails on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"

// The longest name (UTF-16 code units) that the image's Joliet tree holds unchanged.
inline constexpr std::size_t kLongestJolietName = 103;

// One line per refused name below root, in listing order: the disc-relative path (UTF-8, "/")
// and the reason, e.g. "07_HTML/aux.pdf: a Windows device name". Refused are the Windows device
// names (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension), the characters
// < > : " | ? * \ ; and the control characters, a trailing dot or blank, names longer than
// kLongestJolietName, names outside the disc's code page, and two names of one folder that
// differ only in case. A linked folder is not entered. Empty when every name is good.
std::vector<std::string> RefusedDiscNames(const std::filesystem::path& root);

// A disc refused for its names; problems holds the lines of RefusedDiscNames.
class RefusedNamesError : public Error {
 public:
  explicit RefusedNamesError(std::vector<std::string> problems);
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// Processes, threads and the environment through the Win32 calls.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "base/codepage.h"
#include "base/process.h"

namespace {

// Starts programs and answers questions about processes, arguments and the environment, turning
// UTF-8 into the system's wide strings on the way in and back on the way out. Spawn joins the
// arguments into one command line through AppendQuoted and hands back a process and a thread
// handle. StartProgram closes both itself, while StartWatchedProgram passes the process handle on
// to the waiter it returns, which closes it.
std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = Utf8ToWide(utf8);
  return std::wstring(wide.begin(), wide.end());
}

// The cast relies on wchar_t being a 16-bit UTF-16 unit, as on Windows. The size counts units
// without a closing zero.
std::string Utf8(const wchar_t* wide, std::size_t size) {
  return WideToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide), size));
}

// One argument as the C runtime's command-line parser reads it back: quoted when it is empty or
// holds a blank, a tab or a quote; backslashes doubled before a quote and before the closing one.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  // Backslashes are held back until the next character shows whether they must be doubled; before
  // an ordinary one they stay as they are.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Twice the backslashes plus one for the quote itself: a\"b becomes "a\\\"b".
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

namespace {

// The started program's handles; false when it could not be started.
bool Spawn(const std::vector<std::string>& argv, const std::filesystem::path& working_directory,
           PROCESS_INFORMATION& process) {
  if (argv.empty() || argv[0].empty()) return false;
  std::wstring line;
  for (const std::string& argument : argv) {
    // The first argument is known not to be empty, so each later one gets its blank, and an empty
    // one still arrives as "".
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Wide(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const std::wstring directory = working_directory.native();
  // With no separate program name the system takes the first word of the line and looks it up in
  // the search path. CreateProcessW may write into the line, hence the writable buffer. No handles
  // are inherited.
  return ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &process) != 0;
}

}  // namespace

bool StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& working_directory, bool wait) {
  PROCESS_INFORMATION process{};
  if (!Spawn(argv, working_directory, process)) return false;
  // Closing the handles does not end the program, so without wait it runs on. Its exit status is
  // not looked at in either case.
  if (wait) ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

ProgramWaiter StartWatchedProgram(const std::vector<std::string>& argv, const std::filesystem::path& working_directory) {
  PROCESS_INFORMATION process{};
  if (!Spawn(argv, working_directory, process)) return nullptr;
  ::CloseHandle(process.hThread);
  const HANDLE handle = process.hProcess;
  // Copies of the waiter hold the same handle value, and the first call closes it, so only one
  // call in all may be made.
  return [handle] {
    DWORD code = 1;
    const bool ended = ::WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(handle, &code);
    ::CloseHandle(handle);
    return ended && code == 0;
  };
}

std::filesystem::path ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the full buffer size returned, so only a smaller result
    // is complete. The buffer grows 260, 520, 1040 and so on.
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path ProcessExecutable(unsigned long process_id) {
  // This limited right is enough for the path and is granted for more processes than the full
  // query right.
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (!process) return {};
  std::wstring buffer(MAX_PATH, L'\0');
  std::filesystem::path exe;
  for (;;) {
    // Goes in as the room in the buffer and comes back as the path's length without the closing
    // zero, so it is set anew for each try.
    DWORD size = static_cast<DWORD>(buffer.size());
    if (::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
      buffer.resize(size);
      exe = std::filesystem::path(buffer);
      break;
    }
    // Doubling from 260 ends at 33280, past the longest path Windows allows; other errors end the
    // loop at once. Either way the result is empty.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 32768) break;
    buffer.resize(buffer.size() * 2);
  }
  ::CloseHandle(process);
  return exe;
}

unsigned long ProcessId() { return ::GetCurrentProcessId(); }

void LowerCurrentThreadPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wide_name = Wide(name);
  const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  // The size asked for includes the closing zero, so a variable set to nothing gives 1 and ends as
  // an empty string; only 0 means not set.
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  return Utf8(value.data(), n);
}

std::vector<std::string> Utf8Arguments(int, char**) {
  // The narrow arguments are in the ANSI code page: the wide command line holds every character.
  int count = 0;
  // The list is one block of memory, freed as a whole after the strings have been converted.
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (!arguments) return result;
  for (int i = 0; i < count; ++i) result.push_back(Utf8(arguments[i], std::wcslen(arguments[i])));
  ::LocalFree(arguments);
  return result;
}

void UseBinaryUtf8Streams() {
  // In text mode the C runtime would write each "\n" as "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

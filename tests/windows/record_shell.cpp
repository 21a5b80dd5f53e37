// Stands in for the shell's document launcher in the Windows edition's tests, as
// tests/fixtures/record-shell.sh does on Linux: started as "PROGRAM VERB FILE", it appends
// "WORKDIR<TAB>VERB<TAB>FILE" and a line feed, in UTF-8, to the file named by VERBALUCE_SHELL_LOG.
// Exit status 0 when the line was written, 2 on bad usage or when the log cannot be written.
// A program of the window subsystem without a window: a console program would get a console
// window of its own, which takes the keyboard from the program that started it.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t log[MAX_PATH * 4];
  const DWORD log_length = ::GetEnvironmentVariableW(L"VERBALUCE_SHELL_LOG", log, MAX_PATH * 4);
  if (log_length == 0 || log_length >= MAX_PATH * 4) return 2;
  wchar_t directory[MAX_PATH * 4];
  const DWORD directory_length = ::GetCurrentDirectoryW(MAX_PATH * 4, directory);
  if (directory_length == 0 || directory_length >= MAX_PATH * 4) return 2;
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!arguments) return 2;
  std::string line;
  if (count == 3)
    line = Utf8(std::wstring(directory, directory_length)) + "\t" + Utf8(arguments[1]) + "\t" + Utf8(arguments[2]) + "\n";
  ::LocalFree(arguments);
  if (line.empty()) return 2;

  HANDLE file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == line.size() ? 0 : 2;
}

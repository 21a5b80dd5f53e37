// The viewer setting of the Windows edition: the string value "Viewer" of the program's key under
// the current user's Software key.
#include <windows.h>

#include "base/codepage.h"
#include "diag/viewer_settings.h"

namespace {

// Three levels below Software, the viewer's own.
constexpr wchar_t kViewerKey[] = L"Software\\Verbaluce\\Diagnostics\\Debug Viewer";

std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = Utf8ToWide(utf8);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

std::optional<std::string> ReadViewerCommand() {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kViewerKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::string> command;
  if (::RegQueryValueExW(key, L"Viewer", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, L"Viewer", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
        ERROR_SUCCESS) {
      value.resize(size / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      command = WideToUtf8(std::u16string(value.begin(), value.end()));
    }
  }
  ::RegCloseKey(key);
  return command;
}

bool StartViewerProgram(const std::string& command) {
  if (command.empty()) return false;
  // The command line as the setting gives it, with the viewer's own option appended.
  std::wstring line = Wide(command) + L" /taskbar";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

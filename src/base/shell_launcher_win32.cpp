// The shell's document verbs on Windows.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "base/shell_launcher.h"

ProgramWaiter DesktopVerb(std::string_view verb, const std::filesystem::path& file, const std::filesystem::path& working_directory) {
  // The shell is called by the waiter, off the window thread: a verb may take a while (a program
  // that the shell talks to first), and its result is the answer.
  return [wide_verb = std::wstring(verb.begin(), verb.end()), file = file.native(), directory = working_directory.native()] {
    // The shell's verbs may need the component model on the calling thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result = ::ShellExecuteW(nullptr, wide_verb.c_str(), file.c_str(), nullptr,
                                             directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL);
    if (SUCCEEDED(com)) ::CoUninitialize();
    // A value above 32 is success; the others are the shell's error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
  };
}

// Windows starts every program of the disc, its installers among them.
bool StartsOnThisSystem(std::string_view) { return true; }

// STUB: the debug log client; its developer replaces this file, keeping the names below.
#pragma once

#include <string_view>

class TNxDebugger {
 public:
  bool LogMessage(std::string_view) { return true; }
  bool LogError(std::string_view) { return true; }
  bool LogMessageData(std::string_view, std::string_view) { return true; }
  bool EnterMethod(std::string_view) { return true; }
  bool LeaveMethod(std::string_view) { return true; }
};

extern TNxDebugger* DefaultDebugger;

void CreateDebugLog();
void DestroyDebugLog();

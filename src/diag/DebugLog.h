// STUB: the debug log client; its developer replaces this file, keeping the names below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TNxDebugger {
 public:
  bool LogMessage(std::string_view msg) { return Record(1, msg, {}); }
  bool LogError(std::string_view msg) { return Record(3, msg, {}); }
  bool LogMessageData(std::string_view msg, std::string_view data) { return Record(1, msg, data); }
  bool EnterMethod(std::string_view name) { return Record(6, name, {}); }
  bool LeaveMethod(std::string_view name) { return Record(7, name, {}); }

 private:
  bool Record(uint32_t kind, std::string_view text, std::string_view data);
};

extern TNxDebugger* DefaultDebugger;

void CreateDebugLog();
void DestroyDebugLog();

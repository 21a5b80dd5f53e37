/*
 * Keeps a channel's debuggers in registration order and sets their enabled flags, which decide
 * whether a log call goes on to build a message. One mutex guards the list; it is not recursive,
 * so methods holding it do not call one another. SetActive drives the derived channel's Connect
 * and Disconnect, while SendDebuggerList builds its text under the lock and sends it after letting
 * go.
 */
#include "diag/DebugLogIntf.h"

#include <algorithm>

#include "base/codepage.h"
#include "diag/DebugLog.h"
#include "diag/viewer_settings.h"

namespace {

// Narrow names compared as the code page's characters without regard to case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return EqualIgnoringCase(NarrowToWide(a), NarrowToWide(b));
}

// How often SetActive lets pending messages through while a started viewer comes up.
constexpr int kViewerStartRounds = 1000;

}  // namespace

void TNxCustomDebuggerChannel::SetActive(bool on) {
  if (on == IsConnected()) return;
  if (!on) {
    Disconnect();
    return;
  }
  Connect();
  if (IsConnected()) return;
  const std::optional<std::string> command = ReadViewerCommand();
  if (!command) return;
  if (StartViewerProgram(*command)) {
    // The wait is counted in rounds, not in time, and ends early once the viewer's window exists.
    for (int round = 0; round < kViewerStartRounds && !ViewerWindowExists(); ++round)
      ProcessPendingMessages();
  }
  // Runs even when the start failed or no window appeared; the channel then stays unconnected
  // unless a viewer answers.
  Connect();
}

void TNxCustomDebuggerChannel::AddDebugger(TNxDebugger* debugger) {
  std::lock_guard lock(list_mutex_);
  debuggers_.push_back(debugger);
  // IsConnected is asked with the list lock held, so an override must not use a method that takes
  // it.
  debugger->enabled_.store(IsConnected(), std::memory_order_relaxed);
}

void TNxCustomDebuggerChannel::RemoveDebugger(TNxDebugger* debugger) {
  std::lock_guard lock(list_mutex_);
  debugger->enabled_.store(false, std::memory_order_relaxed);
  // Later debuggers move down one index: with three registered, removing index 1 makes the former
  // 2 the new 1.
  std::erase(debuggers_, debugger);
}

std::string TNxCustomDebuggerChannel::DebuggerListText() const {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(list_mutex_);
    for (const TNxDebugger* debugger : debuggers_) {
      const std::string& name = debugger->Name();
      auto same_name = [&](const std::string& line) {
        // The key is the part before the first '=': "General=a" followed by a debugger "GENERAL"
        // described as "b" leaves the single line "GENERAL=b".
        return SameNameIgnoringCase(std::string_view(line).substr(0, line.find('=')), name);
      };
      auto existing = std::find_if(lines.begin(), lines.end(), same_name);
      if (debugger->Description().empty()) {
        if (existing != lines.end()) lines.erase(existing);
      } else if (existing != lines.end()) {
        *existing = name + "=" + debugger->Description();
      } else {
        lines.push_back(name + "=" + debugger->Description());
      }
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void TNxCustomDebuggerChannel::SendDebuggerList() {
  const std::string text = DebuggerListText();
  TNxDebugMessageDesc desc;
  desc.kind = kNxDebuggerList;
  desc.text = text;
  // The descriptor only views text, so the local string has to live until Send returns.
  Send(nullptr, desc);
}

int TNxCustomDebuggerChannel::IndexOf(const TNxDebugger* debugger) const {
  std::lock_guard lock(list_mutex_);
  const auto it = std::find(debuggers_.begin(), debuggers_.end(), debugger);
  return it == debuggers_.end() ? -1 : int(it - debuggers_.begin());
}

std::size_t TNxCustomDebuggerChannel::DebuggerCount() const {
  std::lock_guard lock(list_mutex_);
  return debuggers_.size();
}

bool TNxCustomDebuggerChannel::SetDebuggerEnabled(std::uint64_t index, bool on) {
  std::lock_guard lock(list_mutex_);
  // With three debuggers, index 2 is accepted and 3 refused.
  if (index >= debuggers_.size()) return false;
  debuggers_[index]->enabled_.store(on, std::memory_order_relaxed);
  return true;
}

void TNxCustomDebuggerChannel::ClearEnabledFlags() {
  std::lock_guard lock(list_mutex_);
  for (TNxDebugger* debugger : debuggers_) debugger->enabled_.store(false, std::memory_order_relaxed);
}

void TNxCustomDebuggerChannel::ClearList() {
  std::lock_guard lock(list_mutex_);
  for (TNxDebugger* debugger : debuggers_) {
    debugger->enabled_.store(false, std::memory_order_relaxed);
    // A debugger may outlive its channel; without this it would keep a dangling pointer.
    debugger->channel_ = nullptr;
  }
  debuggers_.clear();
}

std::vector<TNxCustomDebuggerChannel::SavedFlags> TNxCustomDebuggerChannel::SaveFlags() const {
  std::lock_guard lock(list_mutex_);
  std::vector<SavedFlags> flags;
  for (const TNxDebugger* debugger : debuggers_)
    flags.push_back({debugger, debugger->FirstUse(), debugger->Enabled()});
  return flags;
}

void TNxCustomDebuggerChannel::RestoreFlags(const std::vector<SavedFlags>& flags) {
  std::lock_guard lock(list_mutex_);
  for (TNxDebugger* debugger : debuggers_) {
    // Entries are matched by address alone, so a saved debugger destroyed meanwhile is never
    // dereferenced.
    const auto saved = std::find_if(flags.begin(), flags.end(),
                                    [&](const SavedFlags& f) { return f.debugger == debugger; });
    if (saved == flags.end()) continue;
    debugger->first_use_.store(saved->first_use, std::memory_order_relaxed);
    debugger->enabled_.store(saved->enabled, std::memory_order_relaxed);
  }
}

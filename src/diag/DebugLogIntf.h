// The debug log's interface types: message kinds, the message descriptor, the data type GUIDs and
// the abstract channel that carries a debugger's messages to a log viewer.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TNxDebugger;

// Message kinds on the wire.
enum TNxMessageKind : std::uint32_t {
  kNxMessage = 1,       // LogMessage, LogMessageData
  kNxError = 3,         // LogError
  kNxEnterMethod = 6,   // EnterMethod
  kNxLeaveMethod = 7,   // LeaveMethod
  kNxProgramPath = 100, // sent by Connect: the executable's full path
  kNxDebuggerList = 101 // sent by Connect: "name=description" CR LF per debugger
};

// A GUID in its in-memory layout (first group 32-bit little-endian, the next two 16-bit
// little-endian, then the last eight bytes as written).
using TNxGuid = std::array<std::uint8_t, 16>;

inline constexpr TNxGuid kNxNullDataType{};
// {2106C787-E528-11D1-A311-BEC8F308CF9B}: the attached data is text.
inline constexpr TNxGuid kNxTextDataType{0x87, 0xC7, 0x06, 0x21, 0x28, 0xE5, 0xD1, 0x11,
                                          0xA3, 0x11, 0xBE, 0xC8, 0xF3, 0x08, 0xCF, 0x9B};

// One message as a debugger hands it to its channel. Texts and data are referenced, not owned:
// the descriptor lives only for the duration of the log call that filled it.
struct TNxDebugMessageDesc {
  std::uint32_t kind = 0;
  std::string_view text;  // narrow text (Windows-1252)
  TNxGuid data_type = kNxNullDataType;
  std::int32_t data_length = 0;
  const std::uint8_t* data = nullptr;
};

// Abstract transport to a viewer. Holds the registered debuggers (not owned) in registration
// order; a debugger's position in this list is its index on the wire. The list changes only while
// debuggers are created and destroyed; readers take its lock, the log calls' disabled path never
// does.
class TNxCustomDebuggerChannel {
 public:
  TNxCustomDebuggerChannel() = default;
  virtual ~TNxCustomDebuggerChannel() = default;
  TNxCustomDebuggerChannel(const TNxCustomDebuggerChannel&) = delete;
  TNxCustomDebuggerChannel& operator=(const TNxCustomDebuggerChannel&) = delete;

  virtual bool IsConnected() const = 0;
  // Connects (starting the viewer named in the user's settings when none answers) or
  // disconnects; nothing happens when the state is already the one asked for.
  virtual void SetActive(bool on);
  // Delivers one message of the debugger (nullptr: the channel's own messages).
  virtual void Send(TNxDebugger* debugger, const TNxDebugMessageDesc& desc) = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;

  // Appends the debugger and sets its enabled flag to IsConnected().
  void AddDebugger(TNxDebugger* debugger);
  // Clears the debugger's enabled flag and removes it from the list.
  void RemoveDebugger(TNxDebugger* debugger);
  // Sends the kind 101 list (DebuggerListText) as the channel's own message.
  void SendDebuggerList();

  // The kind 101 text: "name=description" lines in list order, each ended by CR LF. Lines are
  // keyed by name without regard to case: a later debugger of the same name replaces the line in
  // its place, one with an empty description removes the line of its name.
  std::string DebuggerListText() const;
  // The debugger's index in the list, -1 when it is not registered.
  int IndexOf(const TNxDebugger* debugger) const;
  std::size_t DebuggerCount() const;

  struct SavedFlags {
    const TNxDebugger* debugger;
    bool first_use;
    bool enabled;
  };

 protected:
  // Sets the enabled flag of the debugger at index; false when the index names none.
  bool SetDebuggerEnabled(std::uint64_t index, bool on);
  void ClearEnabledFlags();
  // Empties the list, clearing every enabled flag first.
  void ClearList();
  // The flags of every registered debugger, and their restoration (debuggers registered since
  // keep theirs).
  std::vector<SavedFlags> SaveFlags() const;
  void RestoreFlags(const std::vector<SavedFlags>& flags);

  // Used by SetActive while a viewer it started comes up.
  virtual void ProcessPendingMessages() {}
  virtual bool ViewerWindowExists() { return false; }

 private:
  mutable std::mutex list_mutex_;
  std::vector<TNxDebugger*> debuggers_;
};

// What the log viewer does apart from its transport: the clients it knows and their debuggers,
// the line it prints for each message, the notes about clients, and the commands read from
// standard input. The platform's main (main_posix.cpp, main_win32.cpp) runs the transport's viewer
// end and hands every event to a ViewerSession.
//
// Output, one line a message on standard output (UTF-8):
//
//   DATE TIME #CLIENT KIND DEBUGGER TEXT[ | DATA]
//
// Notes about clients (attached, left, gone) and answers to commands go to standard error.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/debug_transport.h"

// The viewer end of a transport as the session uses it. Clients are numbered by the end, from 1
// in order of arrival.
class ViewerEndpoint {
 public:
  virtual ~ViewerEndpoint() = default;
  // The viewer window the session announces in its attach.
  virtual TWindowHandle Window() const = 0;
  // Sends the "NxDbgClient" notice to the client; false when it cannot be delivered.
  virtual bool Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam) = 0;
  // The process at the other end, when the transport tells.
  virtual std::optional<unsigned long> ClientPid(std::uint64_t client) const = 0;
};

// The usage text; taskbar_option is the option a client adds when it starts the viewer.
std::string ViewerUsage(std::string_view taskbar_option);

class ViewerSession {
 public:
  // With enable, every debugger a client announces is enabled, and the first one of a client that
  // was already running.
  ViewerSession(ViewerEndpoint& endpoint, bool enable);

  // The end attached to a client that was running before the viewer came.
  void AttachedToRunning(std::uint64_t client);
  // A client's "NxDbgViewer" message: an ask is answered by attaching, a leave by detaching. The
  // caller answers the message itself afterwards.
  void ViewerMessage(std::uint64_t client, std::uint64_t wparam);
  // A client's copy-data block: printed, and a debugger list enabled as above. False when
  // standard output is gone.
  bool CopyData(std::uint64_t client, std::span<const std::uint8_t> block);
  // The client's end of the transport is gone.
  void Gone(std::uint64_t client);
  // A command line from standard input; false on "quit".
  bool Command(std::string_view line);
  // Detaches from every client, as at the viewer's end.
  void DetachAll();

  // Writes "verbaluce-dbgview: TEXT" to standard error.
  static void Note(const std::string& text);

 private:
  struct ClientInfo {
    std::string program;             // UTF-8
    std::vector<std::string> names;  // debugger names by index, as announced
  };

  std::string ProgramOf(std::uint64_t client) const;
  std::string PidText(std::uint64_t client) const;

  ViewerEndpoint& endpoint_;
  const bool enable_;
  std::map<std::uint64_t, ClientInfo> clients_;
};

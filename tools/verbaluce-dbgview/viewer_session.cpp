/*
 * Keeps the viewer's picture of its clients and turns what they send into output lines. The main
 * loop passes in requests, data blocks, departures and typed commands; answers go back as notices
 * through the endpoint. All of them share clients_, which holds each client's program and debugger
 * names and decides whom commands without a client number and DetachAll reach. Messages go to
 * standard output and remarks to standard error, so the output stays one line per message. A false
 * result from CopyData or Command tells the main loop to stop, after which it calls DetachAll.
 */
#include "viewer_session.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/codepage.h"
#include "base/native_file.h"
#include "base/process.h"
#include "diag/debug_wire.h"

namespace {

// The text as UTF-8 on one line: control characters are written as escapes, the C1 controls
// (the code page's undefined bytes) too, since a terminal may act on them.
std::string Printable(std::string_view narrow) {
  const std::string utf8 = NarrowToUtf8(narrow);
  std::string out;
  out.reserve(utf8.size());
  auto escape = [&out](unsigned value) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", value);
    out += text;
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const unsigned char u = static_cast<unsigned char>(c);
    // UTF-8 writes U+0080 to U+009F as C2 followed by a byte equal to the code point, so C2 85 is
    // shown as \x85 and the lead byte is dropped.
    if (u == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      escape(static_cast<unsigned char>(utf8[++i]));  // U+0080 to U+009F
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      escape(u);
    } else {
      out += c;
    }
  }
  return out;
}

// "YYYY-MM-DD HH:MM:SS.mmm" of a block's time, which already is local time; "?" for a time
// outside the years 0 to 9999.
std::string FormatTime(double days) {
  using namespace std::chrono;
  // Days from 30 December 1899 to 1 January 1970; 10000 years are fewer than 3.7 million days.
  constexpr double kEpochDays = 25569.0;
  // Checked before the conversion to an integer: 4 million days are about 3.5e17 microseconds,
  // which 64 bits hold, while infinities, NaN and huge values would not convert.
  if (!std::isfinite(days) || std::fabs(days - kEpochDays) > 4e6) return "?";
  const std::int64_t us = MicrosecondsSince1970(days);
  // Rounding down, not toward zero, keeps the time of day positive before 1970: -1 microsecond
  // falls on 31 December 1969 at 23:59:59.999.
  const sys_days day = floor<std::chrono::days>(sys_time<microseconds>(microseconds(us)));
  const year_month_day date(day);
  if (date.year() < year(0) || date.year() > year(9999)) return "?";
  const std::int64_t of_day = us - duration_cast<microseconds>(day.time_since_epoch()).count();
  const std::int64_t seconds = of_day / 1000000;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%03d", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60),
                int(of_day % 1000000 / 1000));
  return text;
}

// An unknown kind is shown with its number, such as "kind17", so its message is still printed.
std::string KindName(std::uint32_t kind) {
  switch (kind) {
    case kNxMessage: return "message";
    case kNxError: return "error";
    case kNxEnterMethod: return "enter";
    case kNxLeaveMethod: return "leave";
    case kNxProgramPath: return "program";
    case kNxDebuggerList: return "debuggers";
    default: return "kind" + std::to_string(kind);
  }
}

// Splits at CR LF. Empty lines in between are kept because a line's position is its debugger's
// index: "a=1", "" and "b=0" stay 0, 1 and 2. A CR LF at the very end adds no line.
std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// "#N", a client's or a debugger's number; built by appending, which GCC 12's -Wrestrict does not mistake for an overlapping copy.
std::string Numbered(std::uint64_t number) {
  std::string name = "#";
  name += std::to_string(number);
  return name;
}

}  // namespace

std::string ViewerUsage(std::string_view taskbar_option) {
  const std::string option(taskbar_option);
  return "usage: verbaluce-dbgview [--no-enable] [" + option +
         "]\n"
         "Shows the debug messages of this user's programs, one line each:\n"
         "  DATE TIME #CLIENT KIND DEBUGGER TEXT[ | DATA]\n"
         "Every debugger a client announces is enabled (with --no-enable none is); a client that was\n"
         "already running gets its first debugger enabled, since it announces none.\n" +
         option +
         " is what a client passes when it starts the viewer; it changes nothing here.\n"
         "Commands on standard input:\n"
         "  enable [CLIENT] INDEX    enable a debugger (of every client when CLIENT is left out)\n"
         "  disable [CLIENT] INDEX   disable a debugger\n"
         "  clients                  list the attached clients\n"
         "  quit                     detach from every client and end\n";
}

ViewerSession::ViewerSession(ViewerEndpoint& endpoint, bool enable) : endpoint_(endpoint), enable_(enable) {}

// Needs no session, so that main can also report start-up errors with it.
void ViewerSession::Note(const std::string& text) {
  const std::string line = "verbaluce-dbgview: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Looks the program up through the client's process; "?" stands for an unknown process or path.
std::string ViewerSession::ProgramOf(std::uint64_t client) const {
  const auto pid = endpoint_.ClientPid(client);
  if (!pid) return "?";
  const std::filesystem::path exe = ProcessExecutable(*pid);
  return exe.empty() ? "?" : PathToUtf8(exe);
}

std::string ViewerSession::PidText(std::uint64_t client) const {
  const auto pid = endpoint_.ClientPid(client);
  return pid ? " (pid " + std::to_string(*pid) + ")" : "";
}

// Sends no attach notice itself, unlike ViewerMessage. The program comes from the process here,
// and a program path block replaces it if one arrives.
void ViewerSession::AttachedToRunning(std::uint64_t client) {
  ClientInfo& info = clients_[client];
  info.program = ProgramOf(client);
  Note(Numbered(client) + " attached to a running client" + PidText(client) + ": " + info.program);
  if (enable_) endpoint_.Notify(client, TNxClientNotice::kEnable, 0);
}

void ViewerSession::ViewerMessage(std::uint64_t client, std::uint64_t wparam) {
  if (wparam == WParam(TNxViewerRequest::kAsk)) {
    // Creates the entry if there is none; a client that asks again keeps its names and is simply
    // answered again.
    clients_[client];
    endpoint_.Notify(client, TNxClientNotice::kAttach, endpoint_.Window());
    Note(Numbered(client) + " client attached" + PidText(client));
  } else if (wparam == WParam(TNxViewerRequest::kLeave)) {
    // The entry stays until Gone removes it, so blocks arriving in between are still printed with
    // their debugger names.
    endpoint_.Notify(client, TNxClientNotice::kDetach, 0);
    Note(Numbered(client) + " client left");
  }
}

void ViewerSession::Gone(std::uint64_t client) {
  // Only a known client is noted, so a second call for the same client prints nothing.
  if (clients_.erase(client)) Note(Numbered(client) + " client gone");
}

bool ViewerSession::CopyData(std::uint64_t client, std::span<const std::uint8_t> data) {
  const auto block = ParseMessageBlock(data);
  if (!block) {
    Note(Numbered(client) + " sent a malformed block of " + std::to_string(data.size()) + " bytes");
    // True although nothing was printed: false is kept for a failing standard output, which ends
    // the viewer.
    return true;
  }
  // A client that sends a block without having asked gets its entry here.
  ClientInfo& info = clients_[client];
  std::string text;
  if (block->kind == kNxDebuggerList) {
    const std::vector<std::string> lines = ListLines(block->text);
    // A new list replaces the old one whole, so that indexes never point at names from an earlier
    // list.
    info.names.clear();
    for (const std::string& line : lines) {
      // The name is the part before "="; a line without one is taken whole.
      info.names.push_back(line.substr(0, line.find('=')));
      if (!text.empty()) text += "; ";
      text += Printable(line);
    }
    if (enable_)
      for (std::size_t i = 0; i < lines.size(); ++i) endpoint_.Notify(client, TNxClientNotice::kEnable, i);
  } else {
    if (block->kind == kNxProgramPath) info.program = NarrowToUtf8(block->text);
    text = Printable(block->text);
  }
  if (!block->data.empty()) {
    std::string_view shown(block->data);
    // One closing NUL is taken as a terminator and not shown; others appear as \x00.
    if (shown.back() == '\0') shown.remove_suffix(1);
    text += " | " + Printable(shown);
  }

  std::string debugger = "-";
  if (block->debugger_index >= 0) {
    const auto index = std::size_t(block->debugger_index);
    // An index without a known name is shown as a number: with two names, index 3 gives "#3". A
    // negative index leaves "-".
    debugger = index < info.names.size() && !info.names[index].empty() ? Printable(info.names[index])
                                                                        : Numbered(index);
  }
  const std::string line =
      FormatTime(block->time) + " " + Numbered(client) + " " + KindName(block->kind) + " " + debugger + " " + text + "\n";
  // Flushed after each line so that a reader on a pipe sees it at once, and a closed output is
  // noticed now and not at some later write.
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
}

// Words are split at white space, so a carriage return at the end of the line does no harm. Only
// "quit" returns false; mistakes are noted and the viewer goes on.
bool ViewerSession::Command(std::string_view line) {
  std::istringstream words{std::string(line)};
  std::string verb;
  if (!(words >> verb)) return true;
  if (verb == "quit") return false;
  if (verb == "clients") {
    for (const auto& [id, info] : clients_) Note(Numbered(id) + PidText(id) + " " + info.program);
    return true;
  }
  if (verb != "enable" && verb != "disable") {
    Note("unknown command: " + verb);
    return true;
  }
  std::vector<std::uint64_t> numbers;
  for (std::string word; words >> word;) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 10);
    // *end catches rests such as "3x". The minus sign is tested separately because strtoull
    // accepts it and wraps the value around. One bad word drops the whole command before any
    // notice is sent.
    if (word.empty() || *end || errno || word[0] == '-') {
      Note("not a number: " + word);
      return true;
    }
    numbers.push_back(value);
  }
  if (numbers.empty() || numbers.size() > 2) {
    Note("usage: " + verb + " [CLIENT] INDEX");
    return true;
  }
  const TNxClientNotice notice = verb == "enable" ? TNxClientNotice::kEnable : TNxClientNotice::kDisable;
  // "enable 2 0" means debugger 0 of client 2, while "enable 0" means debugger 0 of every client.
  if (numbers.size() == 2) {
    if (!clients_.count(numbers[0])) Note("no client " + Numbered(numbers[0]));
    else endpoint_.Notify(numbers[0], notice, numbers[1]);
  } else {
    for (const auto& [id, info] : clients_) endpoint_.Notify(id, notice, numbers[0]);
  }
  return true;
}

void ViewerSession::DetachAll() {
  // Entries are kept, as this only sends notices; the endpoint must still be alive.
  for (const auto& [id, info] : clients_) endpoint_.Notify(id, TNxClientNotice::kDetach, 0);
}

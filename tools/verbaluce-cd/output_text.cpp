/*
 * Turns text into output lines that cannot be broken up or garbled by what they quote. The print
 * functions all end in WriteLine, which passes the line through PrintableLine and only then adds
 * the line break, so that this one is not escaped.
 */
#include "output_text.h"

#include <cstdint>
#include <cstdio>

#include "base/codepage.h"

namespace {

// Takes code points, not bytes: 0x80 to 0x9F also occur as continuation bytes of ordinary letters.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void AppendEscape(std::string& out, char32_t c) {
  switch (c) {
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      // Room for the backslash, the u, four digits and the terminating zero; callers pass control
      // characters only, at most U+009F.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
}

void WriteLine(std::FILE* stream, std::string_view line) {
  const std::string printable = PrintableLine(line) + "\n";
  std::fwrite(printable.data(), 1, printable.size(), stream);
}

}  // namespace

std::string PrintableLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence sequence = Utf8SequenceAt(text);
    if (!sequence.valid) {
      char escape[8];
      // The cast keeps a byte such as 0xE9 from being sign-extended and printed as FFFFFFE9. Only
      // this byte is consumed; decoding resumes at the next one.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[0]));
      out += escape;
      text.remove_prefix(1);
      continue;
    }
    if (IsControl(sequence.code_point))
      AppendEscape(out, sequence.code_point);
    else
      out.append(text.substr(0, sequence.length));
    text.remove_prefix(sequence.length);
  }
  return out;
}

void PrintLines(std::string_view text) {
  // What follows the last line feed is printed too, even when empty: "a\n" gives "a" and an empty
  // line.
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
    WriteLine(stdout, text.substr(0, end));
  WriteLine(stdout, text);
}

void PrintError(std::string_view command, std::string_view message) {
  WriteLine(stderr, "verbaluce-cd " + std::string(command) + ": " + std::string(message));
}

void PrintFileError(std::string_view command, std::string_view file, std::string_view message) {
  PrintError(command, std::string(file) + ": " + std::string(message));
}

void PrintRefusedNames(std::string_view command, const std::vector<std::string>& problems, std::string_view consequence) {
  for (const std::string& problem : problems) PrintError(command, "refused name: " + problem);
  // The total follows the names, and is printed even for an empty list, as "0 names".
  PrintError(command, std::to_string(problems.size()) + (problems.size() == 1 ? " name" : " names") +
                          " that Windows readers would not find; " + std::string(consequence));
}

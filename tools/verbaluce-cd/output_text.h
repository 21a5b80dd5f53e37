// The lines verbaluce-cd prints: each is valid UTF-8 on one line, whatever the disc's files hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text, taken as UTF-8, made fit for one output line: control characters (U+0000 to U+001F,
// U+007F and U+0080 to U+009F) are escaped as `dump` escapes them in JSON (\b \t \n \f \r, else
// \u00XX), and each byte that is not part of a well-formed UTF-8 sequence is shown as \xNN.
// Everything else, backslashes included, stays as it is.
std::string PrintableLine(std::string_view text);

// Prints the text and a line break on standard output, each of its lines as a PrintableLine: its
// LF line breaks stay line breaks.
void PrintLines(std::string_view text);

// "verbaluce-cd COMMAND: MESSAGE" on standard error, as a printable line.
void PrintError(std::string_view command, std::string_view message);
// "verbaluce-cd COMMAND: FILE: MESSAGE": an error that came from reading the file.
void PrintFileError(std::string_view command, std::string_view file, std::string_view message);

// The names a disc is refused for (RefusedDiscNames), a line each, and then how many there are
// and the consequence ("nothing written"), on standard error.
void PrintRefusedNames(std::string_view command, const std::vector<std::string>& problems, std::string_view consequence);

// verbaluce-cd: makes and checks the discs of the start program.
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/autorun_process.h"
#include "base/process.h"
#include "commands.h"
#include "output_text.h"

namespace {

// A row of the command table: run gets the arguments after the command's name, and its result
// becomes the exit status.
struct Command {
  std::string_view name;
  int (*run)(const Arguments&);
  std::string_view usage;
};

// Both the dispatch in main and the usage text read this table, so a new row is enough for both;
// its order is the order of the usage lines.
constexpr Command kCommands[] = {
    {"dump", CmdDump, "dump FILE"},
    {"search", CmdSearch, "search [--topics] DISC WORDS..."},
    {"verify", CmdVerify, "verify [--full] DISC|IMAGE.iso"},
    {"keygen", CmdKeygen, "keygen DIR"},
    {"index", CmdIndex, "index DISC [--stop-words FILE] [--stop-share SHARE]"},
    {"sign", CmdSign, "sign DISC --key PRIVATE.pem [--ed25519-key ED25519-PRIVATE.pem]"},
    {"demo", CmdDemo,
     "demo DIR [--proclamations N] [--seed N] [--key PRIVATE.pem] [--ed25519-key ED25519-PRIVATE.pem] "
     "[--with-program PATH]"},
    {"iso", CmdIso, "iso DISC OUT.iso"},
    {"check", CmdCheck, "check DISC"},
};

int Usage() {
  std::fputs("usage: verbaluce-cd COMMAND ARGS...\n", stderr);
  // A string_view carries a length and promises no terminating zero, hence the explicit precision.
  for (const Command& c : kCommands) std::fprintf(stderr, "  verbaluce-cd %.*s\n", int(c.usage.size()), c.usage.data());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryUtf8Streams();
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  if (arguments.size() < 2) return Usage();
  const std::string_view name = arguments[1];
  for (const Command& c : kCommands) {
    if (c.name != name) continue;
    // The program's and the command's names are dropped: "verbaluce-cd dump FILE" leaves just
    // FILE.
    Arguments args(arguments.begin() + 2, arguments.end());
    int status = 2;
    ProcessStart();
    try {
      status = c.run(args);
    } catch (const std::exception& e) {
      // An exception ends here as status 2, so ProcessEnd below still runs after a failed command.
      PrintError(name, e.what());
      status = 2;
    }
    ProcessEnd();
    return status;
  }
  return Usage();
}

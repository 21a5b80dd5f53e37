// verbaluce-cd demo DIR [--proclamations N] [--seed N] [--key PRIVATE.pem] [--ed25519-key PEM]
// [--with-program PATH]...: writes a complete, signed demo disc (with --ed25519-key also
// "registry.sig.ed25519"); --with-program may name the Linux and the Windows start program, which
// go to the disc's root as verbaluce-autorun and verbaluce-autorun.exe.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "build_settings.h"
#include "commands.h"
#include "demo_disc.h"
#include "publisher/zip_library_libzip.h"

namespace {

// Returns the exit status for wrong usage, so that callers can report and leave in one statement.
int DemoUsage(const std::string& problem) {
  std::fprintf(stderr,
               "verbaluce-cd demo: %s\nusage: verbaluce-cd demo DIR [--proclamations N] [--seed N] "
               "[--key PRIVATE.pem] [--ed25519-key ED25519-PRIVATE.pem] [--with-program PATH]\n",
               problem.c_str());
  return 2;
}

// Accepts a number only when it takes up the whole text: "12x" stops early and is refused, as are
// an empty text and a value too large for T. from_chars skips no leading spaces and takes no plus
// sign; for an unsigned T it refuses a minus sign too.
template <class T>
std::optional<T> ParseNumber(const std::string& text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

int CmdDemo(const Arguments& args) {
  std::string dir;
  DemoOptions options;
  // Set before the arguments are read, so that a --key option replaces it.
  options.key = std::string(build_settings::DemoPrivateKeyPath);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--proclamations" || a == "--seed" || a == "--key" || a == "--ed25519-key" || a == "--with-program") {
      if (i + 1 >= args.size()) return DemoUsage(a + " needs a value");
      // Advancing i here keeps the loop from reading the value as an argument of its own. Whatever
      // follows the option is taken, even a text that starts with "--".
      const std::string& value = args[++i];
      if (a == "--proclamations") {
        const auto n = ParseNumber<std::size_t>(value);
        if (!n || *n < 1 || *n > 9999) return DemoUsage("--proclamations must be a number from 1 to 9999");
        options.proclamations = *n;
      } else if (a == "--seed") {
        const auto n = ParseNumber<std::uint64_t>(value);
        if (!n) return DemoUsage("--seed must be a number");
        options.seed = *n;
      } else if (a == "--key") {
        options.key = value;
      } else if (a == "--ed25519-key") {
        options.ed25519_key = value;
      } else {
        // Each --with-program adds to the list, whereas repeating one of the other options
        // replaces its earlier value.
        options.programs.push_back(value);
      }
    } else if (a.rfind("--", 0) == 0) {
      return DemoUsage("unknown option " + a);
    } else if (dir.empty()) {
      dir = a;
    } else {
      return DemoUsage("one disc folder only");
    }
  }
  if (dir.empty()) return DemoUsage("no disc folder given");
  // Tested after the loop, because only then is it known whether an option supplied the key.
  if (options.key.empty()) return DemoUsage("this build has no demo key; give --key PRIVATE.pem");
  Libzip();  // the archives' writer: where it cannot be loaded, the command fails before it writes anything
  // Only large discs report their steps: 999 proclamations run silently, 1000 do not. The steps go
  // to stderr, so stdout carries just the summary.
  if (options.proclamations >= 1000)
    options.progress = [](const std::string& step) { std::fprintf(stderr, "demo: %s\n", step.c_str()); };
  const DemoSummary s = WriteDemoDisc(dir, options);
  std::printf("demo disc %s: %zu proclamations (%zu without a title, %zu not in the archive), %zu booklets, "
              "%zu files, %ju bytes\n",
              dir.c_str(), s.proclamations, s.without_title, s.missing_from_archive, s.booklets, s.files, s.bytes);
  // Warnings follow the summary and leave the exit status at 0, because the disc has been written
  // by then.
  for (const std::string& warning : s.key_warnings)
    std::fprintf(stderr, "verbaluce-cd demo: warning: %s\n", warning.c_str());
  if (s.bare_linux_program)
    std::fputs("verbaluce-cd demo: warning: the Linux program goes on the disc without its libraries and starts "
               "only where they are installed; scripts/make-linux-bundle.sh makes the folder that carries them\n",
               stderr);
  return 0;
}

// Start-up of the start program to its mapped start window, against a trivial Qt window built
// the same way (startup-peer), in one run on one virtual X screen of its own.
//
//   build/bench/startup_bench [--rounds N] [--proclamations N] [--program PATH] [--peer PATH]
//
// Makes a demo disc (verbaluce-cd demo, N proclamations, default 300 as ./run's disc), starts
// Xvfb, and then, round by round, starts the peer and the program in turn, each from the disc's
// folder, and takes the time from just before the process is made to the moment the X server
// reports the map of a top-level window titled "Verbaluce" (a client of its own waiting for
// MapNotify on the root window). The process is then killed. One round of each comes first to
// fill the file caches and is not counted. Prints every time, the best and the median of each,
// and the ratios of the best times and of the medians. Exit status 2 when Xvfb or a program
// cannot be started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTitle = "Verbaluce";

// Starts argv in its own process group, with the given folder and environment additions, its
// output into log. Returns the process id, or -1.
pid_t Start(const std::vector<std::string>& argv, const fs::path& folder,
            const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& log,
            int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

void Kill(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Xvfb on a display it picks itself.
class VirtualScreen {
 public:
  explicit VirtualScreen(const fs::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // It never resets: a client that connects while a server resets may be refused.
    pid_ = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  "-noreset"},
                 fs::path(), {}, log, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline && poll(&p, 1, 200) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualScreen() { Kill(pid_); }
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A client that waits for the map of a top-level window with the title.
class MapWatcher {
 public:
  explicit MapWatcher(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    ok_ = true;
  }
  ~MapWatcher() {
    if (connection_) xcb_disconnect(connection_);
  }
  MapWatcher(const MapWatcher&) = delete;
  MapWatcher& operator=(const MapWatcher&) = delete;
  bool Ok() const { return ok_; }

  // Drops what has been reported so far.
  void Drain() {
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
  }

  // The time of the first map of a window titled kTitle, or none within the limit.
  std::optional<Clock::time_point> WaitForMap(Clock::time_point deadline) {
    const int fd = xcb_get_file_descriptor(connection_);
    while (Clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(connection_);
      if (!event) {
        if (xcb_connection_has_error(connection_)) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 5);
        continue;
      }
      const Clock::time_point at = Clock::now();
      const bool map = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      const xcb_window_t window = map ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
      free(event);
      if (map && Title(window) == kTitle) return at;
    }
    return std::nullopt;
  }

 private:
  std::string Title(xcb_window_t window) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
    if (!reply) return {};
    std::string title(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return title;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  bool ok_ = false;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Series {
  const char* name;
  std::string program;
  std::vector<double> times;

  double Best() const { return *std::min_element(times.begin(), times.end()); }
  double Median() const {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

int Usage(const char* message) {
  std::fprintf(stderr,
               "startup_bench: %s\nusage: startup_bench [--rounds N] [--proclamations N] [--program PATH] "
               "[--peer PATH]\n",
               message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::string proclamations = "300";
  Series peer{"trivial Qt window", VERBALUCE_STARTUP_PEER, {}};
  Series program{"start program", VERBALUCE_AUTORUN, {}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage(("missing value of " + a).c_str());
    const std::string value = argv[++i];
    if (a == "--rounds") {
      rounds = std::atoi(value.c_str());
      if (rounds < 1) return Usage("--rounds must be at least 1");
    } else if (a == "--proclamations") {
      proclamations = value;
    } else if (a == "--program") {
      program.program = value;
    } else if (a == "--peer") {
      peer.program = value;
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }

  char pattern[] = "/tmp/startup-bench-XXXXXX";
  if (!mkdtemp(pattern)) return Usage("cannot make a temporary folder");
  const fs::path folder = pattern;
  const fs::path disc = folder / "disc";
  const fs::path log = folder / "programs.log";
  fs::create_directories(folder / "tmp");
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{folder};

  const pid_t demo = Start({VERBALUCE_CD_TOOL, "demo", disc.string(), "--proclamations", proclamations}, fs::path(),
                           {}, log);
  int status = 0;
  if (demo < 0 || waitpid(demo, &status, 0) != demo || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Usage(("the demo disc could not be made; see the tool's output: " + log.string()).c_str());

  VirtualScreen screen(folder / "xvfb.log");
  if (screen.Display().empty()) return Usage("Xvfb could not be started");
  MapWatcher watcher(screen.Display());
  if (!watcher.Ok()) return Usage("cannot connect to the virtual screen");

  const std::vector<std::pair<std::string, std::string>> environment = {
      {"DISPLAY", screen.Display()},
      {"QT_QPA_PLATFORM", "xcb"},
      {"TMPDIR", (folder / "tmp").string()},
      {"VERBALUCE_SHELL", "/bin/true"},
  };
  // One start: the time to the map, or none.
  const auto once = [&](const Series& series) -> std::optional<double> {
    watcher.Drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start({series.program}, disc, environment, log);
    const std::optional<Clock::time_point> mapped = watcher.WaitForMap(start + std::chrono::seconds(20));
    Kill(pid);
    if (!mapped) return std::nullopt;
    return Milliseconds(*mapped - start);
  };

  std::printf("disc: %s proclamations; screen %s; %d rounds after one unmeasured round\n", proclamations.c_str(),
              screen.Display().c_str(), rounds);
  for (int round = 0; round <= rounds; ++round) {
    for (Series* series : {&peer, &program}) {
      const std::optional<double> ms = once(*series);
      if (!ms) {
        std::fprintf(stderr, "startup_bench: %s (%s) showed no window titled %s; see %s\n", series->name,
                     series->program.c_str(), kTitle, log.c_str());
        return 2;
      }
      if (round > 0) series->times.push_back(*ms);
    }
  }

  for (const Series* series : {&peer, &program}) {
    std::printf("%-18s best %7.2f ms  median %7.2f ms  all:", series->name, series->Best(), series->Median());
    for (double t : series->times) std::printf(" %.1f", t);
    std::printf("\n");
  }
  std::printf("ratio of the best times: %.2f, of the medians: %.2f (start program / trivial Qt window)\n",
              program.Best() / peer.Best(), program.Median() / peer.Median());
  return 0;
}

/*
 * Keeps one process-wide list of the foreground reads under way, guarded by a mutex, and lets
 * background readers sleep until the list holds nothing but whole reads of their own file. A
 * ForegroundRead enters its key when built and takes it out when destroyed, then wakes the
 * sleepers. GiveWayToForegroundReads tests the list under the same mutex, so no removal can slip
 * in between its test and its sleep.
 */
#include "base/drive_share.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct DriveShare {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> foreground;  // the file of each foreground read; empty: not a whole file
  std::size_t waiting = 0;
};

DriveShare& Share() {
  static DriveShare share;
  return share;
}

// Compares by text: a/./b and a/b give one key without touching the drive, but links are not
// followed.
std::string Key(const std::filesystem::path& path) { return path.empty() ? std::string() : path.lexically_normal().string(); }

}  // namespace

ForegroundRead::ForegroundRead() : ForegroundRead(std::filesystem::path()) {}

ForegroundRead::ForegroundRead(std::filesystem::path whole_file) : whole_file_(std::move(whole_file)) {
  DriveShare& share = Share();
  const std::lock_guard lock(share.mutex);
  share.foreground.push_back(Key(whole_file_));
}

ForegroundRead::~ForegroundRead() {
  DriveShare& share = Share();
  {
    const std::lock_guard lock(share.mutex);
    const auto at = std::find(share.foreground.begin(), share.foreground.end(), Key(whole_file_));
    // Erases a single entry, so two reads of one file keep it listed until both have ended.
    if (at != share.foreground.end()) share.foreground.erase(at);
  }
  share.changed.notify_all();
}

void GiveWayToForegroundReads(const std::filesystem::path& file) {
  DriveShare& share = Share();
  const std::string key = Key(file);
  auto clear = [&] {
    // An empty list passes, as all_of holds for no elements. An empty key matches nothing, so a
    // reader that names no file waits for every foreground read.
    return std::all_of(share.foreground.begin(), share.foreground.end(),
                       [&](const std::string& other) { return !key.empty() && other == key; });
  };
  std::unique_lock lock(share.mutex);
  if (clear()) return;
  ++share.waiting;
  share.changed.wait(lock, clear);
  --share.waiting;
}

std::size_t BackgroundReadersWaiting() {
  DriveShare& share = Share();
  const std::lock_guard lock(share.mutex);
  return share.waiting;
}

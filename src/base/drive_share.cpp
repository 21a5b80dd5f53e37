#include "base/drive_share.h"

#include <condition_variable>
#include <mutex>

namespace {

struct DriveShare {
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t foreground = 0;
  std::size_t waiting = 0;
};

DriveShare& Share() {
  static DriveShare share;
  return share;
}

}  // namespace

ForegroundRead::ForegroundRead() {
  DriveShare& share = Share();
  const std::lock_guard lock(share.mutex);
  ++share.foreground;
}

ForegroundRead::~ForegroundRead() {
  DriveShare& share = Share();
  {
    const std::lock_guard lock(share.mutex);
    --share.foreground;
    if (share.foreground != 0) return;
  }
  share.idle.notify_all();
}

void GiveWayToForegroundReads() {
  DriveShare& share = Share();
  std::unique_lock lock(share.mutex);
  if (share.foreground == 0) return;
  ++share.waiting;
  share.idle.wait(lock, [&] { return share.foreground == 0; });
  --share.waiting;
}

std::size_t BackgroundReadersWaiting() {
  DriveShare& share = Share();
  const std::lock_guard lock(share.mutex);
  return share.waiting;
}

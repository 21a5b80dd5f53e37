#include "diag/debug_notices_qt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#include "diag/DebugLog.h"

void AttachDebugNoticesToEventLoop() {
  if (!DebugChannel || !QCoreApplication::instance()) return;
  const std::shared_ptr<DebugTransport> transport = DebugChannel->Transport();
  const int fd = transport->NoticeDescriptor();
  if (fd < 0) return;
  // The notifier belongs to the application and ends with it; it watches the transport that is
  // current now, which a test capture may replace for a while.
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  const std::weak_ptr<DebugTransport> watched = transport;
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [watched, notifier] {
    if (const std::shared_ptr<DebugTransport> current = watched.lock())
      current->ProcessNotices();
    else
      notifier->setEnabled(false);
  });
}

/*
 * Shows the status window's state in a frameless Qt window and starts the verification with its
 * reports queued to Qt's event loop. The constructor builds the widgets from the form's table,
 * attaches itself and runs FormCreate, which calls back for the desktop, the meter, the position
 * and the title. For the verification, a shared MainThreadPoster stands between the thread and the
 * application. Closing it refuses further reports, and at the application's end this happens
 * before the thread is stopped.
 */
#include "verify/autorun_status_qt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

#include <array>
#include <mutex>

#include "ui/widget_text_qt.h"
#include "ui/window_layout_qt.h"

StatusWindowQt::StatusWindowQt(TfrmStatusDialog& form)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      form_(form) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The application may quit when its other windows are closed, even while this one is still open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(TfrmStatusDialog::kOuterWidth, TfrmStatusDialog::kOuterHeight);
  SetWindowColour(this, form_.Window().colour);
  setFont(ToQFont(form_.Window().font));
  // Qt takes the opacity as a fraction: 192 / 255 is about 0.75.
  setWindowOpacity(TfrmStatusDialog::kAlphaBlendValue / 255.0);

  // The client area lies inside the border.
  auto* client = new QWidget(this);
  client->setGeometry(TfrmStatusDialog::kBorderWidth, TfrmStatusDialog::kBorderWidth, form_.Window().width,
                      form_.Window().height);

  std::array<QWidget*, kStatusControlCount> controls{};
  for (const TfrmStatusDialog::ControlRow& row : TfrmStatusDialog::kControls) {
    const ControlLook& look = form_.Look(row.id);
    QWidget*& control = controls[IndexOf(row.id)];
    if (row.kind == ControlKind::Meter) {
      auto* meter = new QProgressBar(client);
      PlaceControl(meter, look);
      meter->setOrientation(Qt::Horizontal);
      meter->setRange(0, 100);
      meter->setTextVisible(false);
      control = meter;
    } else if (row.kind == ControlKind::Label) {
      auto* label = new QLabel(client);
      PlaceControl(label, look);
      label->setWordWrap(row.wrap);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setAutoFillBackground(false);
      label->setAttribute(Qt::WA_TranslucentBackground);
      control = label;
    }
  }
  // The casts rely on the table's kinds: Fortschritt is a Meter row and Hinweis a Label row. A
  // changed kind there needs a change here.
  Fortschritt = static_cast<QProgressBar*>(controls[IndexOf(StatusControl::Fortschritt)]);
  Hinweis = static_cast<QLabel*>(controls[IndexOf(StatusControl::Hinweis)]);

  // FormCreate calls ShowProgress at once, which uses Hinweis and Fortschritt, so both must be set
  // by now.
  form_.SetView(this);
  form_.FormCreate();
}

StatusWindowQt::~StatusWindowQt() { form_.SetView(nullptr); }

DesktopArea StatusWindowQt::Desktop() const {
  DesktopArea desktop;
  // Without a primary screen the work area stays unset, and the form falls back to its fixed
  // position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry(), whole = screen->geometry();
    desktop.work_area = Rect{work.x(), work.y(), work.width(), work.height()};
    desktop.screen = Rect{whole.x(), whole.y(), whole.width(), whole.height()};
  }
  return desktop;
}

void StatusWindowQt::ShowWindowLook() { setWindowTitle(ToQString(form_.Window().caption)); }

void StatusWindowQt::ShowProgress() {
  Hinweis->setText(ToQString(form_.Look(StatusControl::Hinweis).text));
  // repaint draws before it returns, whereas update would wait for the event loop to come round.
  Hinweis->repaint();
  Fortschritt->setValue(form_.Look(StatusControl::Fortschritt).position);
  Fortschritt->repaint();
  repaint();
}

void StatusWindowQt::PlaceWindow(int left, int top) { move(left, top); }

void StatusWindowQt::SetWindowShown(bool shown) { setVisible(shown); }

namespace {

// Hands calls to the application's event loop until the application goes away.
struct MainThreadPoster {
  std::mutex mutex;
  // Guarded by mutex, since the verification thread posts while the main thread may close; nullptr
  // means closed.
  QCoreApplication* target = nullptr;

  // Returns false once closed. The lock is held while the call is queued, so Close cannot return
  // halfway through a post. The call itself runs later, from the event loop, and not under this
  // lock.
  bool Post(std::function<void()> call) {
    std::lock_guard lock(mutex);
    if (!target) return false;
    return QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
  }
  void Close() {
    std::lock_guard lock(mutex);
    target = nullptr;
  }
};

std::shared_ptr<MainThreadPoster> poster;
QPointer<QCoreApplication> connected_application;

// The loop has ended or the application is being destroyed: no posted call will run any more.
void EndVerificationWithApplication() {
  // Closed first, so that a report made during the stop is refused and not queued to a loop that
  // may never run it.
  if (poster) poster->Close();
  StopVerificationThread();
}

}  // namespace

void StartVerificationWithEventLoop(std::shared_ptr<VerificationProgress> main_thread, VerificationOptions options) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  if (poster) poster->Close();
  poster = std::make_shared<MainThreadPoster>();
  poster->target = application;
  // Connects once for each application object. The QPointer becomes null when its application is
  // destroyed, so a new one is connected even if it has the same address.
  if (connected_application != application) {
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &EndVerificationWithApplication);
    connected_application = application;
  }
  // Removing before adding keeps the routine registered once, however often a verification is
  // started. It also covers an application destroyed without its event loop having run, when
  // aboutToQuit is not emitted.
  qRemovePostRoutine(EndVerificationWithApplication);
  qAddPostRoutine(EndVerificationWithApplication);

  // The thread's callback shares ownership of this poster, so a later start can replace the global
  // one while the old callback still finds its own, closed.
  auto current_poster = poster;
  StartVerificationThread(std::move(main_thread),
                          [current_poster](std::function<void()> call) { return current_poster->Post(std::move(call)); },
                          std::move(options));
}

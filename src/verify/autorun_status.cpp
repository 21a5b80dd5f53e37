#include "verify/autorun_status.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>
#include <mutex>

#include "base/autorun_resource.h"

TfrmStatusDialog* frmStatusDialog = nullptr;

namespace {

constexpr int kBorderWidth = 2;
constexpr int kClientWidth = 312;
constexpr int kClientHeight = 61;

}  // namespace

TfrmStatusDialog::TfrmStatusDialog(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(kClientWidth + 2 * kBorderWidth, kClientHeight + 2 * kBorderWidth);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setWindowOpacity(192.0 / 255.0);

  // The client area lies inside the border.
  auto* client = new QWidget(this);
  client->setGeometry(kBorderWidth, kBorderWidth, kClientWidth, kClientHeight);

  Fortschritt = new QProgressBar(client);
  Fortschritt->setObjectName(QStringLiteral("Fortschritt"));
  Fortschritt->setGeometry(8, 48, 300, 8);
  Fortschritt->setOrientation(Qt::Horizontal);
  Fortschritt->setRange(0, 100);
  Fortschritt->setTextVisible(false);

  Hinweis = new QLabel(client);
  Hinweis->setObjectName(QStringLiteral("Hinweis"));
  Hinweis->setGeometry(8, 8, 300, 33);
  Hinweis->setWordWrap(true);
  Hinweis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Hinweis->setAutoFillBackground(false);
  Hinweis->setAttribute(Qt::WA_TranslucentBackground);

  FormCreate();
}

void TfrmStatusDialog::FormCreate() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  std::optional<QRect> work_area;
  QRect screen_rect;
  if (screen) {
    work_area = screen->availableGeometry();
    screen_rect = screen->geometry();
  }
  Fortschritt->setValue(0);
  PlaceForWorkArea(work_area, screen_rect);
  setWindowTitle(QString::fromStdU16String(std::u16string(sStatusVerifyingCD)));
}

void TfrmStatusDialog::PlaceForWorkArea(const std::optional<QRect>& work_area, const QRect& screen) {
  if (!work_area || work_area->isEmpty()) {
    move(50, 50);
    return;
  }
  const int work_bottom = work_area->y() + work_area->height();  // the first row below it
  move(screen.x() + 16, work_bottom - height() - 16);
}

void TfrmStatusDialog::ReportProgress(const QString& text, int progress) {
  Hinweis->setText(text);
  Hinweis->repaint();
  Fortschritt->setValue(std::clamp(progress, 0, 100));
  Fortschritt->repaint();
  repaint();
}

void TfrmStatusDialog::HideStatus() { hide(); }

namespace {

// The main-thread side of the verification's reports: the status window as it is at the time.
class StatusWindowProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    if (frmStatusDialog) frmStatusDialog->ReportProgress(QString::fromStdU16String(std::u16string(text)), progress);
  }
  void HideStatus() override {
    if (frmStatusDialog) frmStatusDialog->HideStatus();
  }
};

// Hands calls to the application's event loop until the application goes away.
struct MainThreadPoster {
  std::mutex mutex;
  QCoreApplication* target = nullptr;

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
  if (poster) poster->Close();
  StopVerificationThread();
}

}  // namespace

void StartCDVerification() { StartCDVerification(VerificationOptions{}); }

void StartCDVerification(VerificationOptions options) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  if (poster) poster->Close();
  poster = std::make_shared<MainThreadPoster>();
  poster->target = application;
  if (connected_application != application) {
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &EndVerificationWithApplication);
    connected_application = application;
  }
  qRemovePostRoutine(EndVerificationWithApplication);
  qAddPostRoutine(EndVerificationWithApplication);

  options.lower_priority = true;
  auto current_poster = poster;
  StartVerificationThread(std::make_shared<StatusWindowProgress>(),
                          [current_poster](std::function<void()> call) { return current_poster->Post(std::move(call)); },
                          std::move(options));
}

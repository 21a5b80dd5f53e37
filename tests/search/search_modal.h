// For the window tests: reacting to a modal window that a call under test shows and waits for.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Calls step once with the active modal window as soon as there is one other than `except`.
// Each call has its own timer, so a step may open a further modal window and handle it with a
// nested OnNextModal. Delete the returned timer to stop waiting (it is null once it has fired
// and gone).
inline QPointer<QTimer> OnNextModal(std::function<void(QWidget*)> step, QWidget* except = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step), except] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == except) return;
    timer->stop();
    timer->deleteLater();
    step(modal);
  });
  timer->start();
  return timer;
}

// Top-level windows of class T that still exist.
template <class T>
int LiveWindows() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<T*>(w)) ++n;
  return n;
}

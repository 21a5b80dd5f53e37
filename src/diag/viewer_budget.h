// What a log viewer may cost the program that logs: the time the program's log calls wait for
// it, in total within any second. A viewer that makes them wait longer (a busy or hostile
// program that takes each message late, but within the transport's timeout) is detached and not
// asked again by that process; without the budget each of its messages would cost nearly the
// whole timeout.
#pragma once

#include <chrono>
#include <deque>

// The wait a viewer may cause within any window of kViewerBudgetWindow.
inline constexpr std::chrono::milliseconds kViewerWaitBudget{100};
inline constexpr std::chrono::milliseconds kViewerBudgetWindow{1000};

// The waits for one viewer within the last window, against the budget. Times are given by the
// caller (the transport's clock; tests give times of their own). Not synchronized.
class ViewerWaitBudget {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ViewerWaitBudget(std::chrono::milliseconds budget = kViewerWaitBudget,
                            std::chrono::milliseconds window = kViewerBudgetWindow)
      : budget_(budget), window_(window) {}

  // How long a wait that starts at `now` may last before the waits within the window ending
  // then come to the budget; zero when they already do.
  Clock::duration Left(Clock::time_point now) const;
  // Counts a wait from start to end. False when the waits within the window that ends at `end`
  // come to more than the budget: the viewer has cost too much.
  bool Charge(Clock::time_point start, Clock::time_point end);

 private:
  struct Wait {
    Clock::time_point start, end;
  };
  // The part of the recorded waits that lies within the window ending at `now`.
  Clock::duration WaitedWithin(Clock::time_point now) const;

  Clock::duration budget_;
  Clock::duration window_;
  std::deque<Wait> waits_;  // in order; none that ended before the last window
};

#include "diag/viewer_budget.h"

#include <algorithm>

ViewerWaitBudget::Clock::duration ViewerWaitBudget::WaitedWithin(Clock::time_point now) const {
  const Clock::time_point since = now - window_;
  Clock::duration waited{0};
  for (const Wait& wait : waits_)
    if (wait.end > since) waited += wait.end - std::max(wait.start, since);
  return waited;
}

ViewerWaitBudget::Clock::duration ViewerWaitBudget::Left(Clock::time_point now) const {
  return std::max(Clock::duration{0}, budget_ - WaitedWithin(now));
}

bool ViewerWaitBudget::Charge(Clock::time_point start, Clock::time_point end) {
  while (!waits_.empty() && waits_.front().end <= end - window_) waits_.pop_front();
  waits_.push_back({start, std::max(start, end)});
  return WaitedWithin(end) <= budget_;
}

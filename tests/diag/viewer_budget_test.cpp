// The budget of a viewer: waits in total within any second, on times given by the test.
#include "diag/viewer_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ViewerWaitBudget::Clock;

// A time the given number of milliseconds after an arbitrary start.
Clock::time_point At(int ms) { return Clock::time_point(std::chrono::hours(1)) + std::chrono::milliseconds(ms); }

// Start and end are offsets for At; within holds while the waits inside the second that ends at
// end, this one included, total at most the budget.
struct Wait {
  int start, end;  // ms
  bool within;     // what Charge answers
};

TEST(ViewerWaitBudget, WaitsCountInTotalWithinAnySecond) {
  // Sums are taken over the second before each wait's end. Exactly 100 ms still passes. In the
  // spread case the window at 1230 opens at 230, so three waits count, 90 ms; with waits 0-60 and
  // 950-1000 it opens at 0 and holds 110 ms.
  const struct {
    const char* what;
    std::vector<Wait> waits;
  } cases[] = {
      {"one short wait", {{0, 5, true}}},
      {"one wait of the whole budget", {{0, 100, true}}},
      {"one wait beyond it", {{0, 101, false}}},
      {"many short waits that come to more", {{0, 30, true}, {40, 70, true}, {80, 110, true}, {120, 150, false}}},
      {"the same spread over more than a second", {{0, 30, true}, {400, 430, true}, {800, 830, true}, {1200, 1230, true}}},
      {"two waits less than a second apart", {{0, 60, true}, {950, 1000, false}}},
      {"once the window has passed a long wait, the viewer may cost the budget again",
       {{0, 100, true}, {1100, 1200, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new budget for each case, since charged waits would otherwise carry over into the next.
    ViewerWaitBudget budget;
    for (const Wait& wait : c.waits) EXPECT_EQ(budget.Charge(At(wait.start), At(wait.end)), wait.within) << wait.start;
  }
}

TEST(ViewerWaitBudget, LeftIsWhatTheNextWaitMayTake) {
  ViewerWaitBudget budget;
  EXPECT_EQ(budget.Left(At(0)), 100ms);
  budget.Charge(At(0), At(30));
  budget.Charge(At(100), At(160));
  EXPECT_EQ(budget.Left(At(200)), 10ms);
  EXPECT_EQ(budget.Left(At(1030)), 40ms) << "the first wait has left the window";
  // The window opens at 145, so 15 ms of the wait from 100 to 160 still count.
  EXPECT_EQ(budget.Left(At(1145)), 85ms) << "the part of the second that is still within it";
  EXPECT_EQ(budget.Left(At(2000)), 100ms);
  // A wait beyond the budget is recorded too: were it not, 100 ms would be left at 2150.
  budget.Charge(At(2000), At(2150));
  EXPECT_EQ(budget.Left(At(2150)), 0ms) << "never less than nothing";
}

TEST(ViewerWaitBudget, TakesTheBudgetAndWindowItIsGiven) {
  ViewerWaitBudget budget(10ms, 100ms);
  EXPECT_TRUE(budget.Charge(At(0), At(10)));
  EXPECT_EQ(budget.Left(At(50)), 0ms);
  // The window now opens at 10, just where the first wait ended.
  EXPECT_EQ(budget.Left(At(110)), 10ms);
  EXPECT_FALSE(budget.Charge(At(110), At(121)));
}

}  // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/launch_guard.hpp"

namespace {

using brindel::navigation::LaunchGuard;
using brindel::navigation::LaunchSource;
using namespace std::chrono_literals;

constexpr LaunchSource kClick{true, false};
constexpr LaunchSource kClickInFrame{true, true};
constexpr LaunchSource kScript{false, false};
constexpr LaunchSource kScriptInFrame{false, true};

struct Step {
  std::chrono::milliseconds at;  // since the start
  LaunchSource source;
  bool admitted;
};

struct Case {
  std::string what;
  std::vector<Step> steps;
};

class Clock {
 public:
  std::chrono::steady_clock::time_point now() const { return start_ + offset_; }
  void set(std::chrono::milliseconds offset) { offset_ = offset; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::time_point{} + 1000h;
  std::chrono::milliseconds offset_{0};
};

TEST(LaunchGuard, AdmitsWhatTheUserAskedForAndAFewLaunchesOfThePage) {
  const std::vector<Case> cases = {
      {"three unasked launches go ahead, the fourth within ten seconds does not",
       {{0ms, kScript, true}, {1ms, kScript, true}, {2ms, kScript, true}, {3ms, kScript, false},
        {9999ms, kScript, false}}},
      {"the allowance comes back as the oldest launch leaves the window",
       {{0ms, kScript, true}, {4000ms, kScript, true}, {5000ms, kScript, true}, {9999ms, kScript, false},
        {10000ms, kScript, true}, {10001ms, kScript, false}, {14000ms, kScript, true}}},
      {"refused launches are not counted",
       {{0ms, kScript, true}, {1ms, kScript, true}, {2ms, kScript, true}, {5000ms, kScript, false},
        {9000ms, kScript, false}, {10002ms, kScript, true}, {10003ms, kScript, true}, {10004ms, kScript, true},
        {10005ms, kScript, false}}},
      {"clicks are never limited and do not use the allowance",
       {{0ms, kClick, true}, {1ms, kClick, true}, {2ms, kClick, true}, {3ms, kClick, true}, {4ms, kClick, true},
        {5ms, kScript, true}, {6ms, kScript, true}, {7ms, kScript, true}, {8ms, kScript, false},
        {9ms, kClick, true}, {10ms, kClickInFrame, true}}},
      {"a possible subframe launches only with a user gesture",
       {{0ms, kScriptInFrame, false}, {1ms, kScriptInFrame, false}, {2ms, kClickInFrame, true},
        {3ms, kScript, true}, {4ms, kScript, true}, {5ms, kScript, true}}},
      {"a page with no gesture at all: many requests, three launches",
       [] {
         std::vector<Step> steps;
         for (int i = 0; i < 200; ++i) {
           steps.push_back({std::chrono::milliseconds(i * 6), i % 2 ? kScriptInFrame : kScript, i == 0 || i == 2 || i == 4});
         }
         return steps;
       }()},
  };
  for (const auto& c : cases) {
    Clock clock;
    LaunchGuard guard([&clock] { return clock.now(); });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      clock.set(step.at);
      EXPECT_EQ(guard.admit(step.source), step.admitted) << c.what << ", step " << i << " at " << step.at.count() << "ms";
    }
  }
}

TEST(LaunchGuard, TheAllowanceAndWindowAreSettings) {
  Clock clock;
  LaunchGuard guard([&clock] { return clock.now(); }, 1, 2s);
  EXPECT_TRUE(guard.admit(kScript));
  clock.set(1999ms);
  EXPECT_FALSE(guard.admit(kScript));
  clock.set(2000ms);
  EXPECT_TRUE(guard.admit(kScript));

  LaunchGuard none([&clock] { return clock.now(); }, 0, 2s);
  EXPECT_FALSE(none.admit(kScript));
  EXPECT_TRUE(none.admit(kClick));
}

}  // namespace

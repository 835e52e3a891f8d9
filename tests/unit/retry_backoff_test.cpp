/*
 * Replays timed page starts and failures through RetryBackoff and compares the waits it returns.
 * The first failure is retried at once, later waits double up to a cap, and a page that stayed up
 * for the settle time resets the series. Time is passed in by the caller, so no test sleeps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/retry_backoff.hpp"

namespace {

using namespace std::chrono_literals;
using brindel::RetryBackoff;

// One step of a run: at `at` seconds the page either came up or failed; a failure expects
// the given wait.
struct Step {
  double at;
  bool up;
  // Ignored when the page came up, since only failures return a wait.
  std::chrono::milliseconds wait = 0ms;
};

struct Sequence {
  std::string name;
  std::vector<Step> steps;
};

// Uses a fresh RetryBackoff for each run and returns one wait per failure, in order.
std::vector<std::chrono::milliseconds> waits_of(const std::vector<Step>& steps) {
  RetryBackoff backoff;
  const auto start = RetryBackoff::Clock::time_point{} + 1000h;
  std::vector<std::chrono::milliseconds> waits;
  for (const Step& step : steps) {
    // The cast is needed because fractional seconds do not convert implicitly to the clock's whole
    // ticks.
    const auto now = start + std::chrono::duration_cast<RetryBackoff::Clock::duration>(
                                 std::chrono::duration<double>(step.at));
    if (step.up) {
      backoff.page_up(now);
    } else {
      waits.push_back(backoff.failed(now));
    }
  }
  return waits;
}

TEST(RetryBackoff, Schedules) {
  // With the default policy, 32 s would double to 64 s and is cut to 60 s. A page up at 6 s that
  // fails at 100 s lasted 94 s, past the 30 s settle time, so the next wait is 0. One up at 50 s
  // that fails at 60 s lasted only 10 s, and the series goes on with 2 s.
  const std::vector<Sequence> runs = {
      {"a server that stays down: at once, then 1 s doubling up to the 60 s cap",
       {{0, false, 0ms},
        {0.1, false, 1s},
        {1.2, false, 2s},
        {3.3, false, 4s},
        {7.4, false, 8s},
        {15.5, false, 16s},
        {31.6, false, 32s},
        {63.7, false, 60s},
        {124, false, 60s},
        {185, false, 60s}}},
      {"a page that comes up and dies at once keeps backing off",
       {{0, false, 0ms},
        {0.5, true},
        {2, false, 1s},
        {3.5, true},
        {5, false, 2s},
        {7.5, true},
        {9, false, 4s}}},
      {"a page that stayed up a while starts over",
       {{0, false, 0ms},
        {1, false, 1s},
        {3, false, 2s},
        {6, true},
        {100, false, 0ms},
        {100.5, false, 1s}}},
      {"the settle time is measured from when the page came up, not from the last failure",
       {{0, false, 0ms}, {1, false, 1s}, {50, true}, {60, false, 2s}}},
      {"exactly the settle time counts as settled",
       {{0, false, 0ms}, {0.2, true}, {30.2, false, 0ms}}},
      {"repeated reports of the same page do not move its start",
       {{0, false, 0ms}, {1, true}, {20, true}, {29, true}, {30, false, 1s}}},
      {"a failure while nothing ever came up is never settled",
       {{0, false, 0ms}, {1000, false, 1s}, {5000, false, 2s}}},
  };
  for (const Sequence& run : runs) {
    std::vector<std::chrono::milliseconds> expected;
    for (const Step& step : run.steps) {
      if (!step.up) expected.push_back(step.wait);
    }
    EXPECT_EQ(waits_of(run.steps), expected) << run.name;
  }
}

TEST(RetryBackoff, ThousandsOfFailuresStayAtTheCapAndCount) {
  RetryBackoff backoff;
  const auto now = RetryBackoff::Clock::time_point{};
  RetryBackoff::Delay last{};
  // Doubling 5000 times would overflow any integer duration, so the wait must stop growing at the
  // cap while the count goes on.
  for (int i = 0; i < 5000; ++i) last = backoff.failed(now);
  EXPECT_EQ(last, 60s);
  EXPECT_EQ(backoff.failures(), 5000U);
}

TEST(RetryBackoff, PolicyIsHonoured) {
  // Doubling 500 ms gives 1000 ms, which this cap cuts to 700 ms.
  RetryBackoff backoff({.first = 250ms, .cap = 700ms, .settle = 5s});
  const auto t0 = RetryBackoff::Clock::time_point{} + 1h;
  EXPECT_EQ(backoff.failed(t0), 0ms);
  EXPECT_EQ(backoff.failed(t0), 250ms);
  EXPECT_EQ(backoff.failed(t0), 500ms);
  EXPECT_EQ(backoff.failed(t0), 700ms);
  backoff.page_up(t0);
  EXPECT_EQ(backoff.failed(t0 + 4s), 700ms);
  // The failure ended the earlier stay, so this report sets a new start. From 4 s to 9 s is
  // exactly the settle time, and the wait returns to 0.
  backoff.page_up(t0 + 4s);
  EXPECT_EQ(backoff.failed(t0 + 9s), 0ms);
}

}  // namespace

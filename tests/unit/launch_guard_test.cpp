/*
 * Replays scripted sequences of user presses and launch requests against LaunchGuard and compares
 * each admit answer. The rules shown are that a press gives one gesture launch and refills a small
 * allowance for launches without a gesture, and that a request from a possible subframe needs the
 * gesture. The order of steps is the test itself, since each answer depends on what the guard saw
 * before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/launch_guard.hpp"

namespace {

using brindel::navigation::LaunchGuard;
using brindel::navigation::LaunchSource;

// The first value says whether the engine reports a user gesture, the second whether the request
// may come from a subframe.
constexpr LaunchSource kGesture{true, false};
constexpr LaunchSource kGestureInFrame{true, true};
constexpr LaunchSource kScript{false, false};
constexpr LaunchSource kScriptInFrame{false, true};

// One step: a press of the user, or a launch and whether it goes ahead.
struct Step {
  bool press;
  LaunchSource source;
  bool admitted;
};
// A press is not a launch, so its source and admitted values are not read.
constexpr Step kPress{true, {}, false};
constexpr Step launch(LaunchSource source, bool admitted) { return {false, source, admitted}; }

std::vector<Step> repeat(std::vector<Step> steps, int times) {
  std::vector<Step> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), steps.begin(), steps.end());
  return out;
}

std::vector<Step> join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Case {
  std::string what;
  std::vector<Step> steps;
};

// Rows rely on a default allowance of three. In the row mixing both kinds after a press, the
// script launch takes one of three, the gesture launch takes none, two more script launches use up
// the rest and the last is refused.
TEST(LaunchGuard, OneLaunchPerPressAndAFewThePageStartsOnItsOwn) {
  const std::vector<Case> cases = {
      {"a page on its own: three launches, then none however many it asks for",
       join({repeat({launch(kScript, true)}, 3), repeat({launch(kScript, false)}, 200)})},
      {"a gesture without a press of the user's is refused",
       {launch(kGesture, false), launch(kGestureInFrame, false), launch(kScript, true)}},
      {"one press, one click handler opening fifty windows: one launch",
       join({{kPress, launch(kGesture, true)}, repeat({launch(kGesture, false)}, 49)})},
      {"the rest of a used gesture does not draw on the allowance either",
       join({{kPress, launch(kGesture, true)}, repeat({launch(kGesture, false)}, 5), {launch(kScript, true)}})},
      {"five presses, five clicked links: five launches", repeat({kPress, launch(kGesture, true)}, 5)},
      {"presses do not add up: a later handler still gets one launch",
       join({repeat({kPress}, 10), {launch(kGesture, true), launch(kGesture, false)}})},
      {"a press fills the allowance again, and only a press does",
       join({repeat({launch(kScript, true)}, 3), repeat({launch(kScript, false)}, 50), {kPress},
             repeat({launch(kScript, true)}, 3), {launch(kScript, false)}})},
      {"a press unused by a gesture leaves the allowance as it is after the press",
       {kPress, launch(kScript, true), launch(kGesture, true), launch(kScript, true), launch(kScript, true),
        launch(kScript, false)}},
      {"a possible subframe launches only with a user gesture",
       {launch(kScriptInFrame, false), kPress, launch(kScriptInFrame, false), launch(kGestureInFrame, true),
        launch(kScript, true)}},
  };
  for (const auto& c : cases) {
    // A fresh guard for each row, so no allowance or press carries over.
    LaunchGuard guard;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (step.press) {
        guard.user_input();
      } else {
        EXPECT_EQ(guard.admit(step.source), step.admitted) << c.what << ", step " << i;
      }
    }
  }
}

TEST(LaunchGuard, TheAllowanceIsASetting) {
  LaunchGuard one(1);
  EXPECT_TRUE(one.admit(kScript));
  EXPECT_FALSE(one.admit(kScript));
  one.user_input();
  EXPECT_TRUE(one.admit(kScript));

  // With an allowance of zero a press refills nothing, yet it still pays for one gesture launch.
  LaunchGuard none(0);
  EXPECT_FALSE(none.admit(kScript));
  none.user_input();
  EXPECT_FALSE(none.admit(kScript));
  EXPECT_TRUE(none.admit(kGesture));
}

}  // namespace

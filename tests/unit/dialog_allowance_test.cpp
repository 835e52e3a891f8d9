/*
 * Plays scripted timelines against the two objects that decide whether a page's dialog is shown or
 * answered at once. One limits script dialogs that follow each other closely; the other lets a
 * print dialog through only on recent user input. Both are handed the time by the caller, so
 * minutes pass in a run without any waiting. Each run starts with a fresh object and applies its
 * steps in order, since a decision depends on the steps before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/dialog_allowance.hpp"

namespace {

using namespace std::chrono_literals;
using brindel::dialogs::Clock;
using brindel::dialogs::Decision;
using brindel::dialogs::PrintAllowance;
using brindel::dialogs::ScriptDialogAllowance;

constexpr Decision kShow = Decision::Show;
constexpr Decision kAtOnce = Decision::AnswerAtOnce;

// Maps seconds on a run's timeline to a time point. The 1000 hour base keeps second 0 distinct
// from a default-constructed time point, and fractions such as 30.1 are cut to the clock's tick.
Clock::time_point at(double seconds) {
  return Clock::time_point{} + 1000h +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// What happens to the page's dialogs, step by step.
enum class Event { Request, Answer, Load, Stop };

// Steps of one run are listed in time order and may share a moment. The loop reads expect for
// Request steps only, so the others leave it out.
struct Step {
  double at;
  Event event;
  Decision expect = kShow;  // for a request
};

struct ScriptRun {
  std::string name;
  std::vector<Step> steps;
};

TEST(ScriptDialogAllowance, Runs) {
  const std::vector<ScriptRun> runs = {
      {"an alert loop: two are shown, the third and all later ones are answered at once",
       {{0, Event::Request, kShow},
        {1, Event::Answer},
        {1, Event::Request, kShow},
        {2, Event::Answer},
        {2, Event::Request, kAtOnce},
        {2, Event::Request, kAtOnce},
        {500, Event::Request, kAtOnce}}},
      {"the count is of dialogs in a row: a user who reads slowly still gets the third stopped",
       {{0, Event::Request, kShow},
        {30, Event::Answer},
        {30.1, Event::Request, kShow},
        {60, Event::Answer},
        {60.1, Event::Request, kAtOnce}}},
      {"dialogs 10 s or more apart are never stopped",
       {{0, Event::Request, kShow},
        {1, Event::Answer},
        {11, Event::Request, kShow},
        {12, Event::Answer},
        {22, Event::Request, kShow},
        {23, Event::Answer},
        {33, Event::Request, kShow}}},
      {"a pause starts a new run: two more may follow it",
       {{0, Event::Request, kShow},
        {1, Event::Answer},
        {2, Event::Request, kShow},
        {3, Event::Answer},
        {13, Event::Request, kShow},
        {14, Event::Answer},
        {14.5, Event::Request, kShow},
        {15, Event::Answer},
        {15.5, Event::Request, kAtOnce}}},
      {"never two at once: a request while one shows is answered at once and not counted",
       {{0, Event::Request, kShow},
        {0.5, Event::Request, kAtOnce},
        {1, Event::Answer},
        {20, Event::Request, kShow}}},
      {"a new page load starts over, also after a loop was stopped",
       {{0, Event::Request, kShow},
        {0, Event::Answer},
        {0, Event::Request, kShow},
        {0, Event::Answer},
        {0, Event::Request, kAtOnce},
        {1, Event::Load},
        {1, Event::Request, kShow},
        {2, Event::Answer},
        {2, Event::Request, kShow}}},
      {"a dialog left open by a page that went is not counted against the next",
       {{0, Event::Request, kShow},
        {1, Event::Load},
        {1, Event::Request, kShow},
        {2, Event::Answer},
        {2, Event::Request, kShow},
        {3, Event::Answer},
        {3, Event::Request, kAtOnce}}},
      {"once the user is done with the page load, nothing more is shown until the next",
       {{0, Event::Request, kShow},
        {1, Event::Stop},
        {1, Event::Answer},
        {60, Event::Request, kAtOnce},
        {61, Event::Load},
        {61, Event::Request, kShow}}},
  };
  for (const ScriptRun& run : runs) {
    ScriptDialogAllowance allowance;
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const Step& step = run.steps[i];
      switch (step.event) {
        case Event::Request:
          // The step number in a failure message counts from 0, in the order of the run's list.
          EXPECT_EQ(allowance.request(at(step.at)), step.expect) << run.name << ", step " << i;
          break;
        case Event::Answer:
          // The answer also arrives after a stop, for the dialog that was still open, and must not
          // lift that stop.
          allowance.answered(at(step.at));
          break;
        case Event::Load:
          // The runs rely on this clearing three things: the count, a dialog still marked as open,
          // and a stop.
          allowance.page_loaded();
          break;
        case Event::Stop:
          allowance.stop();
          break;
      }
    }
  }
}

// Requests come at 0, 1 and 2 with answers half a second after each, so the gaps stay below the 2
// s given here. The third is shown, where the default policy would have refused it, and the
// fourth, at 3, is refused.
TEST(ScriptDialogAllowance, PolicyIsHonoured) {
  ScriptDialogAllowance allowance({3, std::chrono::seconds(2)});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(allowance.request(at(i)), kShow) << i;
    allowance.answered(at(i + 0.5));
  }
  EXPECT_EQ(allowance.request(at(3)), kAtOnce);
  EXPECT_TRUE(allowance.stopped());
}

// Print requests and the user's input, step by step.
enum class PrintEvent { Input, Request, Close };

// Has the same shape as Step: expect matters for Request steps alone.
struct PrintStep {
  double at;
  PrintEvent event;
  Decision expect = kShow;
};

struct PrintRun {
  std::string name;
  std::vector<PrintStep> steps;
};

// A shown dialog uses up the input that allowed it: after a click at 0 and a dialog closed at 3,
// the request at 3.5 is refused although the click is less than 5 s old. A request refused because
// a dialog is open uses up nothing, so the click at 1 still allows the one at 2.5. Input dated
// after the request has a negative age, 9 - 10 = -1, which a bare check for at most 5 s would let
// through.
TEST(PrintAllowance, Runs) {
  const std::vector<PrintRun> runs = {
      {"print() on a timer with no input is refused every time",
       {{0.5, PrintEvent::Request, kAtOnce}, {1, PrintEvent::Request, kAtOnce}, {60, PrintEvent::Request, kAtOnce}}},
      {"a click allows one dialog; the requests while it is open and after it are refused",
       {{0, PrintEvent::Input},
        {0.01, PrintEvent::Request, kShow},
        {0.5, PrintEvent::Request, kAtOnce},
        {3, PrintEvent::Close},
        {3.5, PrintEvent::Request, kAtOnce}}},
      {"the click counts for 5 s only",
       {{0, PrintEvent::Input}, {5.5, PrintEvent::Request, kAtOnce}}},
      {"at the 5 s edge it still counts",
       {{0, PrintEvent::Input}, {5, PrintEvent::Request, kShow}}},
      {"each click allows one more, once the dialog before it is closed",
       {{0, PrintEvent::Input},
        {0.1, PrintEvent::Request, kShow},
        {2, PrintEvent::Close},
        {3, PrintEvent::Input},
        {3.1, PrintEvent::Request, kShow},
        {4, PrintEvent::Close}}},
      {"a click while the dialog is open allows nothing then, but counts once it closes",
       {{0, PrintEvent::Input},
        {0.1, PrintEvent::Request, kShow},
        {1, PrintEvent::Input},
        {1.1, PrintEvent::Request, kAtOnce},
        {2, PrintEvent::Close},
        {2.5, PrintEvent::Request, kShow}}},
      {"input from before a clock step backwards does not count",
       {{10, PrintEvent::Input}, {9, PrintEvent::Request, kAtOnce}}},
  };
  for (const PrintRun& run : runs) {
    PrintAllowance allowance;
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const PrintStep& step = run.steps[i];
      switch (step.event) {
        case PrintEvent::Input:
          allowance.user_input(at(step.at));
          break;
        case PrintEvent::Request:
          EXPECT_EQ(allowance.request(at(step.at)), step.expect) << run.name << ", step " << i;
          break;
        case PrintEvent::Close:
          // Closing carries no time, as the 5 s are counted from the input and not from the end of
          // the dialog before.
          allowance.closed();
          break;
      }
    }
  }
}

}  // namespace

/*
 * Drives a DownloadGuard through scripted sequences of presses, new pages and downloads, and
 * checks for each download whether it is admitted and whether the user is told of a refusal. The
 * step helpers build these scripts, and one loop replays every script against a guard of its own.
 * The expected answers depend on all the steps before them, so the order within a script matters.
 * A second test sets the allowance through the constructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/download_guard.hpp"

namespace {

using brindel::downloads::DownloadGuard;
using brindel::downloads::DownloadSource;

// The first flag is the engine's gesture, the second marks a frame of another site.
constexpr DownloadSource kPage{false, false};
constexpr DownloadSource kPageGesture{true, false};
constexpr DownloadSource kFrame{false, true};
constexpr DownloadSource kFrameGesture{true, true};

// One step: a press of the user's, a new page, or a download with what becomes of it.
struct Step {
  enum Kind { Press, NewPage, Download } kind;
  DownloadSource source;
  // Both expectations are read for Download steps only; the other kinds leave them false.
  bool admitted;
  bool told;
};
constexpr Step kPress{Step::Press, {}, false, false};
constexpr Step kNewPage{Step::NewPage, {}, false, false};
constexpr Step saved(DownloadSource source) { return {Step::Download, source, true, false}; }
constexpr Step refused(DownloadSource source, bool told) { return {Step::Download, source, false, told}; }

// Repeats the whole sequence, not each step in turn: two steps five times give ten steps in
// alternating order.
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

TEST(DownloadGuard, OnePerPressAFewHeldBackAndFramesOfOtherSitesOnlyAtTheirOwnPress) {
  // An allowance of three plus one press makes four saves. After the refill the fifth download is
  // refused untold, since that page was told before the press. A new page resets the telling but
  // not the allowance.
  const std::vector<Case> cases = {
      {"a page saving forty files on its own saves three, and the refusals are told once",
       join({repeat({saved(kPage)}, 3), {refused(kPage, true)}, repeat({refused(kPage, false)}, 36)})},
      {"a hidden frame of another site saves nothing on its own, told once",
       join({{refused(kFrame, true)}, repeat({refused(kFrame, false)}, 39), {saved(kPage)}})},
      {"each press lets one download through, with or without the engine's gesture",
       repeat({kPress, saved(kPage), kPress, saved(kPageGesture)}, 5)},
      {"a press fills the allowance again, and only a press does",
       join({repeat({saved(kPage)}, 3), {refused(kPage, true)}, {kPress},
             repeat({saved(kPage)}, 4), {refused(kPage, false)}})},
      {"presses do not add up",
       join({repeat({kPress}, 10), repeat({saved(kPage)}, 4), {refused(kPage, true)}})},
      {"a press in the page is not one in a frame of another site",
       {kPress, refused(kFrame, true), saved(kPage), refused(kFrame, false)}},
      {"a press that reached the frame lets one of its downloads through",
       {kPress, saved(kFrameGesture), refused(kFrameGesture, true), kPress, saved(kFrameGesture)}},
      {"a frame's gesture without a press of the user's is nothing",
       {refused(kFrameGesture, true), saved(kPageGesture)}},
      {"a new page is told again, once",
       join({repeat({saved(kPage)}, 3), {refused(kPage, true), refused(kFrame, false), kNewPage,
                                         refused(kFrame, true), refused(kPage, false)}})},
      {"a press does not tell again within the page",
       {refused(kFrame, true), kPress, refused(kFrame, false)}},
  };
  for (const auto& c : cases) {
    // A new guard per case keeps a spent allowance or an earlier telling out of the next script.
    DownloadGuard guard;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (step.kind == Step::Press) {
        guard.user_input();
      } else if (step.kind == Step::NewPage) {
        guard.new_page();
      } else {
        const auto verdict = guard.admit(step.source);
        EXPECT_EQ(verdict.admitted, step.admitted) << c.what << ", step " << i;
        EXPECT_EQ(verdict.tell, step.told) << c.what << ", step " << i;
      }
    }
  }
}

TEST(DownloadGuard, TheAllowanceIsASetting) {
  // With no allowance, the press alone pays for the one admitted download.
  DownloadGuard none(0);
  EXPECT_FALSE(none.admit(kPage).admitted);
  none.user_input();
  EXPECT_TRUE(none.admit(kPage).admitted);
  EXPECT_FALSE(none.admit(kPage).admitted);
}

}  // namespace

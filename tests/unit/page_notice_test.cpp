/*
 * Compares the texts made by compose and in_time with tables of expected wording. compose turns a
 * problem, a raw reason and the time left into a headline, a detail and an action label, and its
 * details use the same countdown phrases that in_time is tested for on its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/page_notice.hpp"

namespace {

using namespace std::chrono_literals;
using brindel::notices::compose;
using brindel::notices::in_time;
using brindel::notices::PageProblem;

struct Case {
  PageProblem problem;
  std::string reason;
  // An absent value and zero seconds both read as "now" in the detail.
  std::optional<std::chrono::seconds> left;
  std::string headline;
  std::string detail;
  std::string action;
};

TEST(PageNotice, Texts) {
  // The rows fix how a reason joins the countdown. Trailing blanks and a full stop are not
  // doubled, so "Timeout. \n" with 60 s gives "Timeout. Trying again in 1 min." A blank reason
  // adds no sentence, a NotResponding page drops its reason, and Restarted leaves both detail and
  // action empty.
  const std::vector<Case> cases = {
      {PageProblem::CannotReach, "Error resolving \"chat.example\": Name or service not known", 12s,
       "Brindel cannot reach the chat.", "Error resolving \"chat.example\": Name or service not known. "
       "Trying again in 12 s.",
       "Try now"},
      {PageProblem::CannotReach, "Could not connect: Connection refused.", 1s,
       "Brindel cannot reach the chat.", "Could not connect: Connection refused. Trying again in 1 s.", "Try now"},
      {PageProblem::CannotReach, "Timeout. \n", 60s,
       "Brindel cannot reach the chat.", "Timeout. Trying again in 1 min.", "Try now"},
      {PageProblem::CannotReach, "", 4s, "Brindel cannot reach the chat.", "Trying again in 4 s.", "Try now"},
      {PageProblem::CannotReach, "  ", std::nullopt, "Brindel cannot reach the chat.", "Trying again now…", "Try now"},
      {PageProblem::CannotReach, "Connection refused", 0s,
       "Brindel cannot reach the chat.", "Connection refused. Trying again now…", "Try now"},
      {PageProblem::ProcessEnded, "Its page process crashed", 2s,
       "The chat stopped unexpectedly.", "Its page process crashed. Starting it again in 2 s.", "Try now"},
      {PageProblem::ProcessEnded, "", std::nullopt, "The chat stopped unexpectedly.", "Starting it again now…",
       "Try now"},
      {PageProblem::NotResponding, "", 30s,
       "The chat is not responding.", "Brindel restarts it in 30 s unless it recovers.", "Restart now"},
      {PageProblem::NotResponding, "ignored", 0s,
       "The chat is not responding.", "Brindel restarts it now unless it recovers.", "Restart now"},
      {PageProblem::Restarted, "", std::nullopt, "The chat stopped responding and Brindel restarted it.", "", ""},
  };
  for (const Case& c : cases) {
    const auto notice = compose(c.problem, c.reason, c.left);
    // Several rows have an empty reason, so a failure here may carry no label.
    EXPECT_EQ(notice.headline, c.headline) << c.reason;
    EXPECT_EQ(notice.detail, c.detail) << c.reason;
    EXPECT_EQ(notice.action, c.action) << c.headline;
  }
}

TEST(PageNotice, Countdown) {
  // Minutes are the largest unit, so 3600 s stays "in 60 min". A zero seconds part is left out,
  // 125 s splits into 2 × 60 + 5, and a time already past reads as "now".
  const std::vector<std::pair<std::chrono::seconds, std::string>> cases = {
      {-3s, "now"}, {0s, "now"}, {1s, "in 1 s"}, {59s, "in 59 s"}, {60s, "in 1 min"},
      {61s, "in 1 min 1 s"}, {125s, "in 2 min 5 s"}, {3600s, "in 60 min"},
  };
  for (const auto& [left, text] : cases) EXPECT_EQ(in_time(left), text) << left.count();
}

}  // namespace

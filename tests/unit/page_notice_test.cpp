/*
 * Checks the wording of the page notice through tables that pair inputs with the exact strings
 * expected. compose turns a problem, a reason and the time left into headline, detail and action,
 * while in_time words a countdown and certificate_reason picks one sentence for a set of
 * certificate flags. The pieces meet in the Insecure row of the first table, whose reason is a
 * sentence certificate_reason also produces. The tests share no state, and rows can be added or
 * reordered freely.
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

// One call of compose and its result: the first three fields are the arguments, the last three the
// texts it must return.
struct Case {
  PageProblem problem;
  // Mostly a sentence put in front of the countdown. SentElsewhere takes a bare host with its port
  // instead, and NotResponding leaves the reason out of its text.
  std::string reason;
  // No value and zero seconds read alike: both end in "now" instead of a number.
  std::optional<std::chrono::seconds> left;
  std::string headline;
  std::string detail;
  std::string action;
};

// The rows fix how reason and countdown are joined. Surrounding blanks go and a full stop is added
// only where the reason lacks one, so "Timeout. \n" with 60 s becomes "Timeout. Trying again in 1
// min." A blank reason leaves the countdown alone, without a leading space. For SentElsewhere an
// empty reason changes the action too, from "Open in browser" to "Try now", as there is no address
// to offer.
TEST(PageNotice, Texts) {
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
      {PageProblem::Insecure, "The certificate of chat.example has expired, or this computer's clock is wrong.", 8s,
       "The connection to the chat is not secure.",
       "The certificate of chat.example has expired, or this computer's clock is wrong. Trying again in 8 s.", "Try now"},
      {PageProblem::SentElsewhere, "portal.example:8080", 4s, "The chat's address led to another site.",
       "Brindel was sent to portal.example:8080, perhaps the sign-in page of this network. Trying the chat again in 4 s.",
       "Open in browser"},
      {PageProblem::SentElsewhere, "", std::nullopt, "The chat's address led to another site.",
       "Brindel was sent to an address it does not open. Trying again now…", "Try now"},
  };
  for (const Case& c : cases) {
    const auto notice = compose(c.problem, c.reason, c.left);
    EXPECT_EQ(notice.headline, c.headline) << c.reason;
    EXPECT_EQ(notice.detail, c.detail) << c.reason;
    // An empty action is a valid result: Restarted has nothing left to try, so it expects none.
    EXPECT_EQ(notice.action, c.action) << c.headline;
  }
}

// Below a minute only seconds appear, and a zero part is dropped: 125 s is 2 × 60 + 5, "in 2 min 5
// s", but 60 s is just "in 1 min". Minutes do not roll over into hours, so 3600 s stays "in 60
// min". A deadline already past, such as -3 s, reads as "now".
TEST(PageNotice, Countdown) {
  const std::vector<std::pair<std::chrono::seconds, std::string>> cases = {
      {-3s, "now"}, {0s, "now"}, {1s, "in 1 s"}, {59s, "in 59 s"}, {60s, "in 1 min"},
      {61s, "in 1 min 1 s"}, {125s, "in 2 min 5 s"}, {3600s, "in 60 min"},
  };
  for (const auto& [left, text] : cases) EXPECT_EQ(in_time(left), text) << left.count();
}

// With several flags set, one sentence is still given. The combined rows fix this order: revoked
// before unknown issuer, unknown issuer before wrong name, wrong name before expired. No flag at
// all reads the same as other.
TEST(PageNotice, ACertificateIsRefusedForTheCauseThatMattersMost) {
  using brindel::notices::CertificateTrouble;
  using brindel::notices::certificate_reason;
  // Each row starts from a fresh CertificateTrouble and names only the flags it sets. The
  // parameter is generic because every lambda passed in has its own type.
  const auto with = [](auto set) {
    CertificateTrouble trouble;
    set(trouble);
    return trouble;
  };
  const std::vector<std::pair<CertificateTrouble, std::string>> cases{
      {with([](auto& t) { t.unknown_issuer = true; }),
       "The certificate of chat.example is not from an issuer this computer trusts."},
      {with([](auto& t) { t.expired = true; }), "The certificate of chat.example has expired, or this computer's clock is wrong."},
      {with([](auto& t) { t.not_yet_valid = true; }),
       "The certificate of chat.example is not valid yet, or this computer's clock is wrong."},
      {with([](auto& t) { t.wrong_name = true; }), "The certificate of chat.example was issued for another name."},
      {with([](auto& t) { t.revoked = true; }), "The certificate of chat.example has been revoked by its issuer."},
      {with([](auto& t) { t.insecure_algorithm = true; }),
       "The certificate of chat.example is signed with an insecure algorithm."},
      {with([](auto& t) { t.other = true; }), "The certificate of chat.example could not be verified."},
      {CertificateTrouble{}, "The certificate of chat.example could not be verified."},
      // Several at once: the one a browser names.
      {with([](auto& t) { t.unknown_issuer = t.wrong_name = t.expired = true; }),
       "The certificate of chat.example is not from an issuer this computer trusts."},
      {with([](auto& t) { t.wrong_name = t.expired = true; }), "The certificate of chat.example was issued for another name."},
      {with([](auto& t) { t.revoked = t.unknown_issuer = true; }),
       "The certificate of chat.example has been revoked by its issuer."},
  };
  // The host is the caller's to supply and appears in every sentence, so the expected texts depend
  // on this argument.
  for (const auto& [trouble, text] : cases) EXPECT_EQ(certificate_reason(trouble, "chat.example"), text);
}

}  // namespace

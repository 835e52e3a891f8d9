#include "core/page_life.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using brindel::notices::CertificateTrouble;
using brindel::notices::PageProblem;
using brindel::page_life::Clock;
using brindel::page_life::Ended;
using brindel::page_life::Failure;
using brindel::page_life::kRestartUnresponsiveAfter;
using brindel::page_life::Load;
using brindel::page_life::PageLife;
using brindel::page_life::Step;
using Do = Step::Do;

constexpr const char* kApp = "https://chat.example/app";
const Failure kRefused{false, "Could not connect to chat.example: Connection refused"};

class PageLifeTest : public testing::Test {
 protected:
  Clock::time_point at(std::chrono::milliseconds offset) const { return t0 + offset; }
  std::string detail(std::chrono::milliseconds offset) const {
    const auto notice = life.notice(at(offset));
    return notice ? notice->detail : "(no notice)";
  }
  std::string headline(std::chrono::milliseconds offset) const {
    const auto notice = life.notice(at(offset));
    return notice ? notice->headline : "(no notice)";
  }
  void page_loads(std::chrono::milliseconds offset) {
    life.load_changed(at(offset), Load::Started);
    life.load_changed(at(offset), Load::Committed);
    life.load_changed(at(offset), Load::Finished);
  }
  // After a failed load the engine shows its error text, in a load of its own.
  void error_text_shown(std::chrono::milliseconds offset) { page_loads(offset); }
  // Runs the ticks the machine asks for until `until`, returning the first step that does
  // something.
  Step run_ticks(std::chrono::milliseconds until) {
    Clock::time_point now = t0;
    while (auto next = life.next_tick(now)) {
      if (*next > at(until)) break;
      now = std::max(now, *next);
      Step step = life.tick(now);
      if (step.action != Do::Nothing) return step;
      now += 1ms;
    }
    return {};
  }

  Clock::time_point t0 = Clock::time_point{} + 1h;
  PageLife life{kApp};
};

TEST_F(PageLifeTest, AnUnreachableAppPageIsTriedAgainOnTheBackOffsScheduleAndTheBarSaysWhen) {
  page_loads(0ms);
  life.load_failed(at(40s), "https://chat.example/app", kRefused);
  EXPECT_EQ(headline(40s), "Brindel cannot reach the chat.");
  EXPECT_EQ(detail(40s), "Could not connect to chat.example: Connection refused. Trying again now…");
  // Nothing is loaded over the engine's error text while it loads.
  EXPECT_EQ(life.tick(at(40s)).action, Do::Nothing);
  error_text_shown(40s);
  Step retry = life.tick(at(40s));
  EXPECT_EQ(retry.action, Do::Load);
  EXPECT_EQ(retry.uri, "https://chat.example/app");

  // Failures in a row wait 1 s, 2 s, 4 s.
  const std::vector<std::pair<std::chrono::milliseconds, std::string>> waits{
      {1s, "in 1 s"}, {2s, "in 2 s"}, {4s, "in 4 s"}};
  std::chrono::milliseconds now = 41s;
  for (const auto& [wait, words] : waits) {
    life.load_changed(at(now), Load::Started);
    life.load_failed(at(now), "https://chat.example/app", kRefused);
    error_text_shown(now);
    EXPECT_NE(detail(now).find("Trying again " + words + "."), std::string::npos) << detail(now);
    EXPECT_EQ(life.next_tick(at(now)), at(now + 1s)) << "the countdown moves every second";
    EXPECT_EQ(life.tick(at(now + wait - 1ms)).action, Do::Nothing);
    EXPECT_EQ(life.tick(at(now + wait)).action, Do::Load);
    now += wait + 1s;
  }
  // Back: the bar goes.
  page_loads(now);
  EXPECT_FALSE(life.notice(at(now)));
  EXPECT_FALSE(life.next_tick(at(now)));
}

TEST_F(PageLifeTest, OnlyTheAppOriginIsRetriedAndDeliberateFailuresAreNoFailures) {
  page_loads(0ms);
  const std::vector<std::pair<std::string, Failure>> ignored{
      {"https://sign-in.example/login", kRefused},             // another site: the user's to reload
      {"https://chat.example:8443/app", kRefused},             // another origin of the same host
      {"https://chat.example/app", Failure{true, "cancelled"}},  // someone's decision
      {"", kRefused},
  };
  for (const auto& [uri, failure] : ignored) {
    life.load_failed(at(1s), uri, failure);
    error_text_shown(1s);
    EXPECT_FALSE(life.notice(at(1s))) << uri;
    EXPECT_FALSE(life.retry_due()) << uri;
  }
}

TEST_F(PageLifeTest, AnEndedProcessComesBackAtOnceAndTheBarSaysWhy) {
  struct Case {
    Ended how;
    std::string detail;
  };
  for (const Case& c : {Case{Ended::Crashed, "Starting it again now…"},
                        Case{Ended::ExceededMemory, "It used more memory than allowed. Starting it again now…"}}) {
    PageLife fresh{kApp};
    const Step step = fresh.process_ended(at(0ms), c.how, "https://chat.example/app#channel/3");
    EXPECT_TRUE(step.close_dialogs) << "a dialog of the ended page waits for nothing";
    EXPECT_EQ(fresh.notice(at(0ms))->headline, "The chat stopped unexpectedly.");
    EXPECT_EQ(fresh.notice(at(0ms))->detail, c.detail);
    const Step retry = fresh.tick(at(0ms));
    EXPECT_EQ(retry.action, Do::Load);
    EXPECT_EQ(retry.uri, "https://chat.example/app#channel/3") << "the page the user was on";
  }
  // Ended by the shell: a restart of its own, which brings nothing else.
  const Step own = life.process_ended(at(0ms), Ended::ByShell, "https://chat.example/app");
  EXPECT_EQ(own.action, Do::Nothing);
  EXPECT_FALSE(life.notice(at(0ms)));
  EXPECT_FALSE(life.retry_due());
}

TEST_F(PageLifeTest, APageEndedForItsMemoryIsToldAfterItCameBackUntilTheUserClosesIt) {
  page_loads(0ms);
  life.process_ended(at(1s), Ended::ExceededMemory, kApp);
  ASSERT_EQ(life.tick(at(1s)).action, Do::Load);
  page_loads(2s);
  EXPECT_EQ(life.problem(), PageProblem::RestartedForMemory);
  EXPECT_EQ(headline(2s), "The chat used more memory than allowed, and Brindel started it again.");
  EXPECT_TRUE(life.notice(at(2s))->action.empty()) << "nothing left to do but close it";
  EXPECT_FALSE(life.next_tick(at(2s)));
  life.notice_dismissed();
  EXPECT_FALSE(life.notice(at(3s)));

  // F5 takes it away too; a crash is told only while the page is away.
  life.process_ended(at(4s), Ended::ExceededMemory, kApp);
  ASSERT_EQ(life.tick(at(5s)).action, Do::Load) << "the second end in a row waits a second";
  page_loads(5s);
  ASSERT_EQ(life.problem(), PageProblem::RestartedForMemory);
  life.reload(at(6s), false);
  EXPECT_FALSE(life.notice(at(6s)));
  life.process_ended(at(40s), Ended::Crashed, kApp);
  ASSERT_EQ(life.tick(at(40s)).action, Do::Load);
  page_loads(41s);
  EXPECT_FALSE(life.notice(at(41s)));
}

TEST_F(PageLifeTest, ANetworkThatComesBackIsTriedAtOnce) {
  page_loads(0ms);
  life.load_failed(at(1s), kApp, kRefused);
  error_text_shown(1s);
  ASSERT_EQ(life.tick(at(1s)).action, Do::Load);  // the first retry, at once
  // The next waits 1 s; the network comes back while the error text is under way: no load
  // over it, but no wait after it either.
  life.load_failed(at(2s), kApp, kRefused);
  life.load_changed(at(2s), Load::Started);
  EXPECT_EQ(life.network_available(at(2s)).action, Do::Nothing);
  life.load_changed(at(2500ms), Load::Finished);
  EXPECT_EQ(life.tick(at(2500ms)).action, Do::Load);
  // With the error text up and 2 s to wait, at once.
  life.load_failed(at(3s), kApp, kRefused);
  error_text_shown(3s);
  EXPECT_EQ(life.next_tick(at(3s)), at(4s));
  const Step now = life.network_available(at(3100ms));
  EXPECT_EQ(now.action, Do::Load);
  EXPECT_EQ(now.uri, kApp);
  EXPECT_EQ(life.network_available(at(3200ms)).action, Do::Nothing) << "nothing is due any more";
}

// WKWebView loads no error text of its own: a retry waits for nothing but the back-off.
TEST_F(PageLifeTest, WhereNothingLoadsInAFailedPagesPlaceTheWaitRunsFromTheFailure) {
  PageLife bare{kApp, {}, brindel::page_life::FailedLoad::ShowsNothing};
  bare.load_changed(at(0ms), Load::Started);
  bare.load_failed(at(0ms), kApp, kRefused);
  EXPECT_EQ(bare.notice(at(0ms))->detail, "Could not connect to chat.example: Connection refused. Trying again now…");
  const Step first = bare.tick(at(0ms));
  EXPECT_EQ(first.action, Do::Load) << "the first failure is tried again at once";
  EXPECT_EQ(first.uri, kApp);

  // Failures in a row wait 1 s, then 2 s; the bar counts down meanwhile.
  bare.load_changed(at(100ms), Load::Started);
  bare.load_failed(at(100ms), kApp, kRefused);
  EXPECT_NE(bare.notice(at(100ms))->detail.find("Trying again in 1 s."), std::string::npos);
  EXPECT_EQ(bare.tick(at(1099ms)).action, Do::Nothing);
  EXPECT_EQ(bare.tick(at(1100ms)).action, Do::Load);
  bare.load_changed(at(1200ms), Load::Started);
  bare.load_failed(at(1200ms), kApp, kRefused);
  EXPECT_EQ(bare.next_tick(at(1200ms)), at(2200ms)) << "the countdown moves every second";

  // A reload, or the network coming back, loads the page at once rather than waiting.
  const Step reload = bare.reload(at(1500ms), false);
  EXPECT_EQ(reload.action, Do::Load);
  EXPECT_EQ(reload.uri, kApp);
  bare.load_changed(at(1600ms), Load::Started);
  bare.load_failed(at(1600ms), kApp, kRefused);
  EXPECT_EQ(bare.network_available(at(1700ms)).action, Do::Load);

  // Another site's failure is the user's to retry, here as anywhere.
  PageLife other{kApp, {}, brindel::page_life::FailedLoad::ShowsNothing};
  other.load_failed(at(0ms), "https://sign-in.example/", kRefused);
  EXPECT_FALSE(other.retry_due());
  EXPECT_FALSE(other.notice(at(0ms)));

  // Back: the bar goes once the page has loaded.
  bare.load_changed(at(2s), Load::Started);
  bare.load_changed(at(2s), Load::Committed);
  bare.load_changed(at(2s), Load::Finished);
  EXPECT_FALSE(bare.notice(at(2s)));
  EXPECT_FALSE(bare.next_tick(at(2s)));
}

TEST_F(PageLifeTest, APageThatStaysUnresponsiveIsRestartedAfterThirtySecondsUnlessItRecovers) {
  page_loads(0ms);
  life.engine_responsive(at(1s), false);
  EXPECT_EQ(headline(1s), "The chat is not responding.");
  EXPECT_EQ(detail(1s), "Brindel restarts it in 30 s unless it recovers.");
  EXPECT_EQ(detail(1s + 12500ms), "Brindel restarts it in 18 s unless it recovers.");
  EXPECT_EQ(life.notice(at(1s))->action, "Restart now");
  EXPECT_EQ(life.next_tick(at(1s + 12500ms)), at(1s + 13s));
  const Step restart = run_ticks(40s);
  EXPECT_EQ(restart.action, Do::Restart);
  EXPECT_EQ(restart.uri, kApp);
  EXPECT_TRUE(restart.close_dialogs);
  EXPECT_EQ(headline(31s), "The chat stopped responding and Brindel restarted it.");
  EXPECT_FALSE(life.unresponsive());
  // F5 dismisses the word of the restart.
  page_loads(32s);
  life.reload(at(33s), false);
  EXPECT_FALSE(life.notice(at(33s)));

  // One that recovers keeps its page.
  PageLife recovering{kApp};
  recovering.engine_responsive(at(0ms), false);
  recovering.engine_responsive(at(kRestartUnresponsiveAfter - 1s), true);
  EXPECT_FALSE(recovering.notice(at(kRestartUnresponsiveAfter)));
  EXPECT_EQ(recovering.tick(at(kRestartUnresponsiveAfter + 1s)).action, Do::Nothing);
  EXPECT_FALSE(recovering.next_tick(at(kRestartUnresponsiveAfter)));
}

TEST_F(PageLifeTest, TheProbeNoticesAPageThatHangsWithinTwoRoundsAndDropsOldAnswers) {
  EXPECT_FALSE(life.probe_round(at(0ms)).send) << "no document yet";
  page_loads(0ms);
  auto first = life.probe_round(at(10s));
  ASSERT_TRUE(first.send);
  EXPECT_EQ(life.probe_answered(at(10s + 5ms), *first.send).action, Do::Nothing);
  auto second = life.probe_round(at(20s));
  ASSERT_TRUE(second.send);
  // No answer: the next round finds it overdue.
  EXPECT_FALSE(life.probe_round(at(27s)).send);
  EXPECT_FALSE(life.unresponsive()) << "7 s is not overdue yet";
  life.probe_round(at(30s));
  EXPECT_TRUE(life.unresponsive());
  EXPECT_EQ(headline(30s), "The chat is not responding.");
  // An answer to an older probe says nothing of this one.
  life.probe_answered(at(31s), *first.send);
  EXPECT_TRUE(life.unresponsive());
  life.probe_answered(at(32s), *second.send);
  EXPECT_FALSE(life.unresponsive());
  EXPECT_FALSE(life.notice(at(32s)));
}

TEST_F(PageLifeTest, APageWaitingOnADialogOfTheUsersIsNotHung) {
  page_loads(0ms);
  const auto sent = life.probe_round(at(10s)).send;
  ASSERT_TRUE(sent);
  life.dialog_open(at(11s), true);
  for (auto round : {20s, 30s, 40s}) EXPECT_FALSE(life.probe_round(at(round)).send);
  life.dialog_open(at(45s), false);
  life.probe_round(at(50s));
  EXPECT_FALSE(life.unresponsive()) << "the wait starts over once the dialog is answered";
  life.probe_round(at(60s));
  EXPECT_TRUE(life.unresponsive());
}

TEST_F(PageLifeTest, AReloadDoesWhatThePageNeeds) {
  // An ordinary page: the engine reloads it, the page's dialogs go.
  page_loads(0ms);
  Step plain = life.reload(at(1s), false);
  EXPECT_EQ(plain.action, Do::Reload);
  EXPECT_TRUE(plain.close_dialogs);
  EXPECT_TRUE(plain.stop_dialogs);
  life.load_changed(at(1s), Load::Started);
  EXPECT_EQ(life.reload(at(2s), true).action, Do::ReloadBypassingCache);

  // A page that does not answer is restarted by the user, without a word in the bar.
  PageLife hung{kApp};
  hung.engine_responsive(at(0ms), false);
  Step restart = hung.reload(at(1s), false);
  EXPECT_EQ(restart.action, Do::Restart);
  EXPECT_FALSE(hung.notice(at(1s)));

  // A page due to come back is loaded at once, not its error text reloaded.
  PageLife down{kApp};
  down.load_failed(at(0ms), kApp, kRefused);
  EXPECT_EQ(down.reload(at(0ms), false).action, Do::Reload) << "the error text is still loading";
  down.load_failed(at(1s), kApp, kRefused);
  down.load_changed(at(1s), Load::Started);
  down.load_changed(at(1s), Load::Finished);
  Step now = down.reload(at(1500ms), false);
  EXPECT_EQ(now.action, Do::Load);
  EXPECT_EQ(now.uri, kApp);
}

TEST_F(PageLifeTest, AReloadThePageHoldsUpWithDialogsOrAHangBecomesARestart) {
  page_loads(0ms);
  life.reload(at(1s), false);
  EXPECT_EQ(life.dialog_requested(at(1s), true).action, Do::Nothing) << "the leave-page question is the reload's own";
  Step restart = life.dialog_requested(at(1s), false);
  EXPECT_EQ(restart.action, Do::Restart);
  EXPECT_EQ(life.dialog_requested(at(1s), false).action, Do::Nothing) << "one restart";

  // The page started the reload: its dialogs are its own again.
  PageLife started{kApp};
  started.reload(at(0ms), false);
  started.load_changed(at(0ms), Load::Started);
  EXPECT_EQ(started.dialog_requested(at(0ms), false).action, Do::Nothing);

  // The engine calls the page unresponsive before it starts the reload: the user asked.
  PageLife waiting{kApp};
  waiting.reload(at(0ms), false);
  Step step = waiting.engine_responsive(at(3s), false);
  EXPECT_EQ(step.action, Do::Restart);
  EXPECT_FALSE(waiting.notice(at(3s)));
}

TEST_F(PageLifeTest, APageThatStayedUpStartsTheBackOffOver) {
  // Failures in a row wait longer each time...
  for (auto offset : {0s, 1s, 3s}) {
    life.load_failed(at(offset), kApp, kRefused);
    error_text_shown(offset);
    life.tick(at(offset + 2s));
  }
  life.load_failed(at(10s), kApp, kRefused);
  error_text_shown(10s);
  EXPECT_EQ(detail(10s), "Could not connect to chat.example: Connection refused. Trying again in 4 s.");
  life.tick(at(14s));
  // ...until the page stays up for 30 s.
  page_loads(15s);
  life.load_failed(at(46s), kApp, kRefused);
  error_text_shown(46s);
  EXPECT_EQ(detail(46s), "Could not connect to chat.example: Connection refused. Trying again now…");
}

TEST_F(PageLifeTest, OnlyANoticeWithoutAnActionIsClosedByTheUser) {
  life.engine_responsive(at(0ms), false);
  for (int i = 0; i < 31; ++i) life.tick(at(std::chrono::seconds(i)));
  ASSERT_EQ(life.problem(), PageProblem::Restarted);
  EXPECT_TRUE(life.notice(at(31s))->action.empty());
  life.notice_dismissed();
  EXPECT_FALSE(life.notice(at(31s)));
}

Failure certificate_refused(CertificateTrouble trouble) {
  Failure failure{false, "Unacceptable TLS certificate"};
  failure.certificate = trouble;
  return failure;
}

Failure refused_by_policy() {
  Failure failure{true, "Frame load interrupted"};
  failure.refused = true;
  return failure;
}

TEST_F(PageLifeTest, ARefusedCertificateIsNamedWithTheHostAndTriedAgainButNeverLoadedAnyway) {
  CertificateTrouble expired;
  expired.expired = true;
  life.load_changed(at(0ms), Load::Started, kApp);
  life.load_failed(at(0ms), "https://chat.example:8443/app", certificate_refused(expired));
  EXPECT_FALSE(life.notice(at(0ms))) << "another origin than the app's is the user's to reload";
  life.load_failed(at(0ms), kApp, certificate_refused(expired));
  const auto notice = life.notice(at(0ms));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->headline, "The connection to the chat is not secure.");
  EXPECT_EQ(notice->detail, "The certificate of chat.example has expired, or this computer's clock is wrong. Trying again now…");
  EXPECT_EQ(notice->action, "Try now") << "a reload, never a way past the certificate";
  error_text_shown(0ms);
  EXPECT_EQ(life.tick(at(0ms)).action, Do::Load);
  // The next one waits, and counts down.
  life.load_changed(at(100ms), Load::Started, kApp);
  life.load_failed(at(100ms), kApp, certificate_refused(expired));
  error_text_shown(100ms);
  EXPECT_EQ(detail(100ms),
            "The certificate of chat.example has expired, or this computer's clock is wrong. Trying again in 1 s.");
  EXPECT_EQ(life.notice_action(at(200ms)).action, Do::Load) << "the bar's button tries at once";
  page_loads(300ms);
  EXPECT_FALSE(life.notice(at(300ms)));
}

TEST_F(PageLifeTest, TheAppPageSentToAnotherSiteIsToldOfferedToTheBrowserAndTriedAgain) {
  constexpr const char* kPortal = "http://portal.example/login?from=chat";
  page_loads(0ms);
  life.load_changed(at(1s), Load::Started, kApp);
  life.load_failed(at(1s), kPortal, refused_by_policy());
  EXPECT_EQ(headline(1s), "The chat's address led to another site.");
  EXPECT_EQ(detail(1s), "Brindel was sent to portal.example, perhaps the sign-in page of this network. Trying the chat again now…");
  // The engine shows no error text for a refusal: the end of the failed load is no page.
  life.load_changed(at(1s), Load::Finished, "");
  const Step offered = life.notice_action(at(1s));
  EXPECT_EQ(offered.action, Do::OpenInBrowser);
  EXPECT_EQ(offered.uri, kPortal);
  Step retry = life.tick(at(1s));
  EXPECT_EQ(retry.action, Do::Load);
  EXPECT_EQ(retry.uri, kApp);
  // Sent away again and again: the pauses grow as for any failure.
  std::chrono::milliseconds now = 1s;
  for (const auto wait : {1s, 2s, 4s}) {
    life.load_changed(at(now), Load::Started, kApp);
    life.load_failed(at(now), kPortal, refused_by_policy());
    life.load_changed(at(now), Load::Finished, "");
    EXPECT_EQ(life.tick(at(now + wait - 1ms)).action, Do::Nothing) << wait.count();
    EXPECT_EQ(life.next_tick(at(now)), at(now + 1s)) << "the countdown moves every second";
    now += wait;
    EXPECT_EQ(life.tick(at(now)).action, Do::Load);
  }
  // The network changes: at once.
  life.load_changed(at(now), Load::Started, kApp);
  life.load_failed(at(now), kPortal, refused_by_policy());
  life.load_changed(at(now), Load::Finished, "");
  EXPECT_EQ(detail(now), "Brindel was sent to portal.example, perhaps the sign-in page of this network. Trying the chat again in 8 s.");
  const Step at_once = life.network_available(at(now + 1s));
  EXPECT_EQ(at_once.action, Do::Load);
  EXPECT_EQ(at_once.uri, kApp);
  // The network lets the app through: the chat is back, the bar goes.
  page_loads(now + 1s);
  EXPECT_FALSE(life.notice(at(now + 1s)));
  EXPECT_EQ(life.notice_action(at(now + 2s)).action, Do::Reload) << "nothing left to open";
}

TEST_F(PageLifeTest, OnlyTheAppPageSentAwayIsTriedAgain) {
  page_loads(0ms);
  struct Case {
    const char* loading;
    const char* failing;
    Failure failure;
  };
  const std::vector<Case> ignored{
      // Another page of the app that leads elsewhere is the app's own business.
      {"https://chat.example/export?all", "http://files.example/export.zip", refused_by_policy()},
      // A refusal on the app's own origin (a download, say) is no redirect.
      {kApp, "https://chat.example/app", refused_by_policy()},
      // A deliberate failure that is no refusal.
      {kApp, "http://portal.example/", Failure{true, "cancelled"}},
  };
  for (const Case& c : ignored) {
    life.load_changed(at(1s), Load::Started, c.loading);
    life.load_failed(at(1s), c.failing, c.failure);
    EXPECT_FALSE(life.notice(at(1s))) << c.loading << " -> " << c.failing;
    EXPECT_FALSE(life.retry_due()) << c.loading << " -> " << c.failing;
  }
  // The app page with its fragment is the app page.
  life.load_changed(at(2s), Load::Started, "https://chat.example/app#channel/3");
  life.load_failed(at(2s), "http://portal.example/", refused_by_policy());
  EXPECT_TRUE(life.retry_due());
  EXPECT_EQ(life.tick(at(2s)).uri, "https://chat.example/app#channel/3");
}

TEST_F(PageLifeTest, SentToAnAddressNoBrowserOpensTheBarOffersOnlyToTryAgain) {
  for (const char* target : {"ftp://files.example/x", "data:text/html,hi", "http://user:pw@portal.example/",
                             "not a url"}) {
    PageLife fresh{kApp};
    fresh.load_changed(at(0ms), Load::Started, kApp);
    fresh.load_failed(at(0ms), target, refused_by_policy());
    const auto notice = fresh.notice(at(0ms));
    ASSERT_TRUE(notice) << target;
    EXPECT_EQ(notice->detail, "Brindel was sent to an address it does not open. Trying again now…") << target;
    EXPECT_EQ(notice->action, "Try now") << target;
    EXPECT_EQ(fresh.notice_action(at(0ms)).action, Do::Load) << target;
  }
}

}  // namespace

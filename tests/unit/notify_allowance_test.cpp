#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/notifications/allowance.hpp"

namespace {

using brindel::notifications::Notification;
using brindel::notifications::NotifyAllowance;
using std::chrono::milliseconds;
using Clock = NotifyAllowance::Clock;

// A notify command reaching the shell `at` ms into the run.
struct Arrival {
  long at;
  std::string title;
  std::string tag;
};

// What reached the desktop, and when (ms).
struct Shown {
  long at;
  std::string title;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << s.at << " ms: " << s.title; }

// Runs the allowance over the arrivals as the backend does: its tick whenever it is due,
// until no burst is going on.
std::vector<Shown> run(const std::vector<Arrival>& arrivals) {
  NotifyAllowance allowance;
  const Clock::time_point start = Clock::now();
  const auto ms = [start](Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(t - start).count());
  };
  std::vector<Shown> shown;
  auto ticks_until = [&](Clock::time_point until) {
    while (allowance.due() && *allowance.due() <= until) {
      const auto at = *allowance.due();
      if (auto n = allowance.tick(at)) shown.push_back({ms(at), n->title});
    }
  };
  for (const auto& a : arrivals) {
    const auto at = start + milliseconds(a.at);
    ticks_until(at);
    if (auto n = allowance.offer({a.title, "", a.tag}, at)) shown.push_back({a.at, n->title});
  }
  ticks_until(start + std::chrono::hours(1));
  EXPECT_FALSE(allowance.due().has_value());
  return shown;
}

std::vector<Arrival> every(long from, long step, int count, const std::string& name) {
  std::vector<Arrival> out;
  for (int i = 0; i < count; ++i) out.push_back({from + i * step, name + " " + std::to_string(i), ""});
  return out;
}

std::vector<Arrival> join(std::vector<std::vector<Arrival>> parts) {
  std::vector<Arrival> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  std::stable_sort(out.begin(), out.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  return out;
}

std::vector<Shown> at_once(const std::vector<Arrival>& arrivals) {
  std::vector<Shown> out;
  for (const auto& a : arrivals) out.push_back({a.at, a.title});
  return out;
}

TEST(NotifyAllowance, NeverHoldsBackWhatThePageScriptLetsThrough) {
  // The page script shows at most five in any five seconds (its summaries included); each
  // command reaches the shell up to a second late, the commands of one burst 60 ms apart.
  const struct {
    std::string what;
    std::vector<Arrival> arrivals;
  } cases[] = {
      {"a burst of 200: five, then the page's summary five seconds on",
       join({every(0, 60, 5, "Message"), {{5000, "195 more messages", "brindel-more-messages"}}})},
      {"a burst that goes on: five, then a summary every five seconds",
       join({every(0, 60, 5, "Message"), every(5000, 5000, 6, "more messages")})},
      {"one message a second for two minutes", every(0, 1000, 120, "Message")},
      {"five, late by most of a second, then five more right on time five seconds on",
       join({every(900, 10, 5, "Early"), every(5000, 60, 5, "Later")})},
      {"five every five seconds for a minute, each five late by up to 240 ms",
       [] {
         std::vector<Arrival> out;
         for (int w = 0; w < 12; ++w) {
           auto five = every(w * 5000 + (w % 2 ? 0 : 240), 60, 5, "Window " + std::to_string(w));
           out.insert(out.end(), five.begin(), five.end());
         }
         return out;
       }()},
      {"five and an update notice at once", join({every(0, 60, 5, "Message"), {{300, "Update", "desktop-update-9"}}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.arrivals), at_once(c.arrivals)) << c.what;
  }
}

TEST(NotifyAllowance, CommandsWrittenStraightIntoTheTitleBecomeFiveAndASummary) {
  const struct {
    std::string what;
    std::vector<Arrival> arrivals;
    std::vector<Shown> shown;
  } cases[] = {
      {"200 in 6 s: six at once, then a summary a window that counts every one held back",
       every(0, 30, 200, "Direct"),
       [] {
         auto shown = at_once(every(0, 30, 6, "Direct"));
         // Held back from 180 ms on: 167 by 5180 ms, all 194 by 10180 ms.
         shown.push_back({5180, "167 more messages"});
         shown.push_back({10180, "194 more messages"});
         return shown;
       }()},
      {"a seventh at once is shown itself, five seconds late", every(0, 0, 7, "M"),
       [] {
         auto shown = at_once(every(0, 0, 6, "M"));
         shown.push_back({5000, "M 6"});
         return shown;
       }()},
      {"after a window with none held back the burst is over and six go at once again",
       join({every(0, 0, 8, "First"), every(20000, 0, 6, "Second")}),
       [] {
         auto shown = at_once(every(0, 0, 6, "First"));
         shown.push_back({5000, "2 more messages"});
         auto second = at_once(every(20000, 0, 6, "Second"));
         shown.insert(shown.end(), second.begin(), second.end());
         return shown;
       }()},
      {"while the burst lasts, even a quiet moment's command waits for the next summary",
       join({every(0, 0, 7, "First"), {{5500, "Late", ""}}, {{9000, "Later", ""}}}),
       [] {
         auto shown = at_once(every(0, 0, 6, "First"));
         shown.push_back({5000, "First 6"});
         shown.push_back({10000, "2 more messages"});
         return shown;
       }()},
      {"a page's own summaries held back count as what they are: commands",
       join({every(0, 0, 6, "M"), every(10, 10, 3, "more messages")}),
       [] {
         auto shown = at_once(every(0, 0, 6, "M"));
         shown.push_back({5010, "3 more messages"});
         return shown;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.arrivals), c.shown) << c.what;
  }
}

TEST(NotifyAllowance, TheSummaryCarriesThePageSummaryTagAndNoBody) {
  NotifyAllowance allowance;
  const auto t0 = Clock::now();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(allowance.offer({"m", "b", "t" + std::to_string(i)}, t0));
  EXPECT_FALSE(allowance.offer({"held", "body", "t6"}, t0));
  EXPECT_FALSE(allowance.offer({"held", "body", "t7"}, t0));
  ASSERT_TRUE(allowance.due());
  EXPECT_EQ(*allowance.due(), t0 + NotifyAllowance::kSummaryEvery);
  EXPECT_FALSE(allowance.tick(t0 + std::chrono::seconds(4))) << "not before it is due";
  const auto summary = allowance.tick(*allowance.due());
  ASSERT_TRUE(summary);
  EXPECT_EQ(*summary, (Notification{"2 more messages", "", "brindel-more-messages"}));
}

}  // namespace

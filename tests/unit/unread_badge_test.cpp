/*
 * Checks the way from a window title to an unread badge: a count is read from the title, the badge
 * is set on a fake window that records the calls, and attention is asked for when the count rises.
 * The last count is kept by the caller and passed to each update, so the order of titles matters.
 * A separate filter drops launcher updates that would change nothing.
 */
#include <gtest/gtest.h>

#include "fake_window.hpp"

#include <string>
#include <vector>

#include "core/unread_badge.hpp"

namespace {

using brindel::testing::FakeWindow;

// Minus one is free to mean "no count", because negative numbers in a title are read as 0.
constexpr std::int64_t kNone = -1;

TEST(UnreadCount, TitleTable) {
  // The count must stand in parentheses at the start, after white space at most, with ASCII digits
  // and one optional sign. Range is checked before the sign is dealt with: -9223372036854775808
  // still fits 64 bits and becomes 0, while one less gives no count.
  const struct {
    std::string title;
    std::int64_t count;
  } cases[] = {
      {"(3) Inbox", 3},
      {"  (12)Team", 12},
      {"(+7) Inbox", 7},
      {"(007) Inbox", 7},
      {"(0) Inbox", 0},
      {"(-4) Inbox", 0},
      {"Inbox (3)", kNone},
      {"(99+) Inbox", kNone},
      {"( 3) Inbox", kNone},
      {"(3 ) Inbox", kNone},
      {"(3 Inbox", kNone},
      {"() Inbox", kNone},
      {"(+) Inbox", kNone},
      {"(-) Inbox", kNone},
      {"(+-3) Inbox", kNone},
      {"(1,000) Inbox", kNone},
      {"(9223372036854775807) x", 9223372036854775807},
      {"(9223372036854775808) x", kNone},
      {"(-9223372036854775808) x", 0},
      {"(-9223372036854775809) x", kNone},
      {"(99999999999999999999999) x", kNone},
      {"(\xd9\xa3) Arabic-Indic three", kNone},
      {"(\xef\xbc\x93) fullwidth three", kNone},
      {"\t\n\xc2\xa0\xe3\x80\x80\xe2\x80\xa8(5) non-ASCII white space", 5},
      {"\xe2\x80\x8b(5) zero width space is not white space", kNone},
      {"\xff(5) invalid UTF-8", kNone},
      {"(4))", 4},
      {"(4)(5)", 4},
      {"", kNone},
      {"(", kNone},
  };
  for (const auto& c : cases) {
    const auto got = brindel::unread_count_from_title(c.title);
    EXPECT_EQ(got.value_or(kNone), c.count) << c.title;
  }
}

TEST(UnreadBadge, FollowsEveryTitleAndBouncesOnlyOnARiseWhileUnfocused) {
  FakeWindow window;
  std::atomic<std::int64_t> last{0};
  for (const char* title : {"(2) a", "(5) a", "(5) a", "(3) a"}) {
    brindel::update_badge_from_ordinary_title(title, window, last);
  }
  // Starting from 0, the titles give 2 (a rise), 5 (a rise), 5 (the same) and 3 (a fall), hence
  // two requests. The badge is set all four times.
  EXPECT_EQ(window.attention, 2);
  const std::vector<std::optional<std::int64_t>> want{2, 5, 5, 3};
  EXPECT_EQ(window.badges, want);
  EXPECT_EQ(last.load(), 3);

  // No count and a zero count remove the badge; the next count counts as a rise.
  brindel::update_badge_from_ordinary_title("Inbox", window, last);
  brindel::update_badge_from_ordinary_title("(0) Inbox", window, last);
  brindel::update_badge_from_ordinary_title("(1) Inbox", window, last);
  EXPECT_EQ(window.badges[4], std::nullopt);
  EXPECT_EQ(window.badges[5], std::nullopt);
  EXPECT_EQ(window.badges[6], 1);
  // The 1 is a rise only because the titles before it took the last count from 3 back to 0.
  EXPECT_EQ(window.attention, 3);
}

TEST(UnreadBadge, FocusedOrFailedQueryNeverBounces) {
  // The empty optional stands for a focus query that failed. It counts like a focused window, so a
  // rise asks for no attention.
  for (std::optional<bool> focus : {std::optional<bool>(true), std::optional<bool>()}) {
    FakeWindow window;
    window.focused = focus;
    std::atomic<std::int64_t> last{0};
    brindel::update_badge_from_ordinary_title("(2) a", window, last);
    brindel::update_badge_from_ordinary_title("(9223372036854775807) a", window, last);
    EXPECT_EQ(window.attention, 0);
    ASSERT_EQ(window.badges.size(), 2U);
    EXPECT_EQ(window.badges[1], 9223372036854775807);
  }
}

TEST(LauncherBadgeUpdates, SendsOnlyWhatChangesTheLauncher) {
  using brindel::LauncherBadge;
  using Counts = std::vector<std::optional<std::int64_t>>;
  using Sent = std::vector<LauncherBadge>;
  constexpr std::optional<std::int64_t> kHidden;
  const LauncherBadge hidden{0, false};
  // Counts(500, 4) needs its parentheses: with braces it would be a list of the two counts 500 and
  // 4.
  const struct {
    std::string what;
    Counts counts;
    Sent sent;
  } cases[] = {
      {"the first badge goes out, hidden or not", {kHidden}, {hidden}},
      {"the first badge goes out, hidden or not", {4}, {{4, true}}},
      {"a title blinking with the count at 4", Counts(500, 4), {{4, true}}},
      {"2, 5, 5, 3, then nothing unread", {2, 5, 5, 3, kHidden, kHidden}, {{2, true}, {5, true}, {3, true}, hidden}},
      {"back to a count shown before is a change", {4, 5, 4}, {{4, true}, {5, true}, {4, true}}},
      {"hidden and a shown zero differ", {kHidden, 0, 0, kHidden}, {hidden, {0, true}, hidden}},
      {"the largest count, twice", {9223372036854775807, 9223372036854775807}, {{9223372036854775807, true}}},
  };
  for (const auto& c : cases) {
    // Each row needs a new object, because the first call sends a badge whatever the count, and
    // later calls compare with what was sent before.
    brindel::LauncherBadgeUpdates updates;
    Sent sent;
    for (const auto& count : c.counts) {
      if (auto badge = updates.next(count)) sent.push_back(*badge);
    }
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(sent.size(), c.sent.size()) << c.what;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i], c.sent[i]) << c.what << " #" << i;
    }
  }
}

}  // namespace

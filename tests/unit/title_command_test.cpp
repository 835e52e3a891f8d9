/*
 * Checks how window titles that carry commands are recognised and routed. The first two tests call
 * handle_title_command directly with a notifier that records its calls. The others drive a
 * TitleHandler, which passes a title either to the notifier or to the badge of a FakeWindow and
 * may ask for attention. Order matters within those tests, because the handler keeps the last
 * unread count between calls.
 */
#include <gtest/gtest.h>

#include "fake_window.hpp"

#include <string>
#include <vector>

#include "core/notifications/title_command.hpp"

namespace {

using brindel::notifications::handle_title_command;
using brindel::notifications::TitleHandler;

struct FakeNotifier : brindel::notifications::Notifier {
  // One {title, body, tag} entry per call, in call order, so a test can compare whole calls at
  // once.
  std::vector<std::vector<std::string>> shown;
  int permission_requests = 0;
  void show_notification(std::string title, std::string body, std::string tag) override {
    shown.push_back({title, body, tag});
  }
  void request_permission() override { ++permission_requests; }
};

using brindel::testing::FakeWindow;

// The permission command must match byte for byte: a space on either side or lower case turns it
// into a plain title. The notify command tolerates white space around its JSON and unknown keys
// such as "x", but a missing title or text after the closing brace makes it unhandled.
TEST(TitleCommand, RecognisesExactlyTheTwoCommands) {
  const struct {
    std::string title;
    bool handled;
    int shown;
    int permission;
  } cases[] = {
      {"__BRINDEL_NOTIFY_PERMISSION__", true, 0, 1},
      {"__BRINDEL_NOTIFY_PERMISSION__ ", false, 0, 0},
      {" __BRINDEL_NOTIFY_PERMISSION__", false, 0, 0},
      {"__brindel_notify_permission__", false, 0, 0},
      {R"(__BRINDEL_NOTIFY__:{"title":"Hi"})", true, 1, 0},
      {R"(__BRINDEL_NOTIFY__:  {"title":"Hi","x":[1]}  )", true, 1, 0},
      {R"(__brindel_notify__:{"title":"Hi"})", false, 0, 0},
      {R"(__BRINDEL_NOTIFY__{"title":"Hi"})", false, 0, 0},
      {R"(__BRINDEL_NOTIFY__:{"body":"x"})", false, 0, 0},
      {R"(__BRINDEL_NOTIFY__:{"title":"Hi"}!)", false, 0, 0},
      {"__BRINDEL_NOTIFY__:", false, 0, 0},
      {"(3) Inbox", false, 0, 0},
  };
  for (const auto& c : cases) {
    // A fresh notifier per row keeps the counts from adding up across titles.
    FakeNotifier notifier;
    EXPECT_EQ(handle_title_command(c.title, notifier), c.handled) << c.title;
    EXPECT_EQ(int(notifier.shown.size()), c.shown) << c.title;
    EXPECT_EQ(notifier.permission_requests, c.permission) << c.title;
  }
}

TEST(TitleCommand, PassesThePayloadThrough) {
  FakeNotifier notifier;
  // The array form fills title, body and tag by position; the object form below leaves absent
  // fields as empty strings.
  ASSERT_TRUE(handle_title_command(R"(__BRINDEL_NOTIFY__:["Hi","x","t"])", notifier));
  ASSERT_TRUE(handle_title_command(R"(__BRINDEL_NOTIFY__:{"title":"Hi"})", notifier));
  const std::vector<std::vector<std::string>> want{{"Hi", "x", "t"}, {"Hi", "", ""}};
  EXPECT_EQ(notifier.shown, want);
}

TEST(TitleHandler, CommandsBounceWhenUnfocusedAndLeaveTheBadgeAlone) {
  FakeNotifier notifier;
  FakeWindow window;
  TitleHandler handler(notifier, window);
  // The count rises from 0 to 4 while the window is unfocused, which gives the first bounce and
  // the only badge update of this test.
  handler.on_title_changed("(4) Inbox", true);
  EXPECT_EQ(window.attention, 1);
  handler.on_title_changed("__BRINDEL_NOTIFY_PERMISSION__", true);
  handler.on_title_changed(R"(__BRINDEL_NOTIFY__:{"title":"Hi"})", true);
  // One bounce from the unread count plus one for each of the two commands.
  EXPECT_EQ(window.attention, 3);
  EXPECT_EQ(window.badges.size(), 1U);
  EXPECT_EQ(handler.last_unread_count(), 4);

  window.focused = true;
  handler.on_title_changed(R"(__BRINDEL_NOTIFY__:{"title":"Hi"})", true);
  // An empty optional stands for a focus query that failed. The command still runs, but without a
  // bounce, just as with a focused window.
  window.focused = std::nullopt;
  handler.on_title_changed("__BRINDEL_NOTIFY_PERMISSION__", true);
  EXPECT_EQ(window.attention, 3);
  EXPECT_EQ(notifier.shown.size(), 2U);
  EXPECT_EQ(notifier.permission_requests, 2);
}

TEST(TitleHandler, InvalidCommandIsAnOrdinaryTitleThatClearsTheBadge) {
  FakeNotifier notifier;
  FakeWindow window;
  TitleHandler handler(notifier, window);
  handler.on_title_changed("(2) Inbox", true);
  // A null title is no valid payload, so the text goes down the ordinary path, has no count, and
  // resets the stored count to 0.
  handler.on_title_changed(R"(__BRINDEL_NOTIFY__:{"title":null})", true);
  EXPECT_EQ(window.badges.back(), std::nullopt);
  EXPECT_EQ(handler.last_unread_count(), 0);
  handler.on_title_changed("(2) Inbox", true);
  EXPECT_EQ(window.attention, 2);  // the restored count is a rise again
  EXPECT_TRUE(notifier.shown.empty());
}

TEST(TitleHandler, PageOfAnotherOriginCannotUseCommands) {
  FakeNotifier notifier;
  FakeWindow window;
  TitleHandler handler(notifier, window);
  // With false as the second argument, a command text is handled as an ordinary title without a
  // count, so it removes the badge.
  handler.on_title_changed("__BRINDEL_NOTIFY_PERMISSION__", false);
  handler.on_title_changed(R"(__BRINDEL_NOTIFY__:{"title":"Hi"})", false);
  handler.on_title_changed("(7) Elsewhere", false);
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(notifier.permission_requests, 0);
  const std::vector<std::optional<std::int64_t>> want{std::nullopt, std::nullopt, 7};
  EXPECT_EQ(window.badges, want);
  // The count in the third title still works: 0 to 7 is a rise, hence one bounce.
  EXPECT_EQ(window.attention, 1);
}

}  // namespace

// The main window's features (the page's dialogs, the page's life, the bar above the page,
// the user's presses and keys) run against stand-ins of AppKit, WebKit, Foundation, Network
// and libdispatch under the GNU Objective-C runtime, each scenario in a child process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objc/runtime.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/page_notice.hpp"
#include "core/shell_keys.hpp"
#include "in_child.hpp"
#include "objc_send.hpp"
#include "platform/macos/page_bar.hpp"
#include "platform/macos/page_dialogs.hpp"
#include "platform/macos/page_watch.hpp"
#include "platform/macos/sdk.hpp"
#include "platform/macos/shell_input.hpp"
#include "stand_ins.hpp"
#include "window_stand_ins.hpp"

namespace brindel::test::macos {
namespace {

using namespace std::chrono_literals;
using platform::macos::DialogHost;
using platform::macos::InputHost;
using platform::macos::PageBar;
using platform::macos::PageDialogs;
using platform::macos::PageWatch;
using platform::macos::ShellInput;
using platform::macos::WatchHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kApp = "https://chat.example/app";

void install() {
  install_stand_ins({});
  install_window_stand_ins();
}

NSString* ns(const std::string& text) { return static_cast<NSString*>(make_string(text)); }

bool sent(const std::string& entry) {
  const auto log = messages();
  return std::find(log.begin(), log.end(), entry) != log.end();
}

std::string answer_text(NSString* text) { return text == nil ? "(null)" : string_value(text).value_or("?"); }

// --- the page's dialogs ---

struct FakeDialogHost final : DialogHost {
  id window = make_window();
  std::string shown = kApp;
  bool has_window = true;
  std::vector<std::string> log;

  NSWindow* dialog_window() override { return has_window ? static_cast<NSWindow*>(window) : nil; }
  std::string shown_uri() override { return shown; }
  void dialog_requested() override { log.push_back("requested"); }
  void dialog_open(bool open) override { log.push_back(open ? "open" : "closed"); }
};

id main_frame() { return make_frame(true, "https", "chat.example", 0); }

TEST(MacPageDialogs, ASheetNamedAfterThePageGivesThePageWhatTheUserAnswered) {
  in_child([] {
    install();
    FakeDialogHost host;
    PageDialogs dialogs(host, &fake_now);
    std::vector<std::string> answers;
    auto* sink = &answers;

    dialogs.alert(ns("Saved"), main_frame(), ^{
      sink->push_back("alert");
    });
    ASSERT_EQ(sheets().size(), 1U);
    EXPECT_EQ(sheets()[0].heading, "chat.example says");
    EXPECT_EQ(sheets()[0].message, "Saved");
    EXPECT_THAT(sheets()[0].buttons, ElementsAre("OK"));
    EXPECT_EQ(sheets()[0].parent, host.window) << "a sheet on the main window";
    EXPECT_THAT(answers, IsEmpty()) << "the page waits for the user";
    EXPECT_TRUE(dialogs.open());
    press_sheet_button(0, 0);
    EXPECT_THAT(answers, ElementsAre("alert"));
    EXPECT_FALSE(dialogs.open());

    struct Case {
      std::size_t button;
      std::string answer;
    };
    for (const Case& c : {Case{1, "NO"}, Case{0, "YES"}}) {
      advance(20s);  // not in a row with the one before
      dialogs.confirm(ns("Delete this message?"), main_frame(), ^(BOOL confirmed) {
        sink->push_back(confirmed ? "YES" : "NO");
      });
      const auto shown = sheets().back();
      EXPECT_EQ(shown.message, "Delete this message?");
      EXPECT_THAT(shown.buttons, ElementsAre("OK", "Cancel")) << "OK is the default, Cancel the one Escape presses";
      EXPECT_EQ(shown.field, nil);
      press_sheet_button(sheets().size() - 1, c.button);
      EXPECT_EQ(answers.back(), c.answer);
    }

    for (const Case& c : {Case{0, "Bob"}, Case{1, "(null)"}}) {
      advance(20s);
      dialogs.prompt(ns("Your name?"), ns("Ann"), main_frame(), ^(NSString* text) {
        sink->push_back(answer_text(text));
      });
      const auto shown = sheets().back();
      ASSERT_NE(shown.field, nil);
      EXPECT_EQ(shown.field_text, "Ann") << "the page's default text";
      type_into(shown.field, "Bob");
      press_sheet_button(sheets().size() - 1, c.button);
      EXPECT_EQ(answers.back(), c.answer) << "cancelled, a prompt gives null";
    }
    // A prompt without default text starts empty.
    advance(20s);
    dialogs.prompt(ns("?"), nil, main_frame(), ^(NSString* text) {
      sink->push_back(answer_text(text));
    });
    EXPECT_EQ(sheets().back().field_text, "");
    press_sheet_button(sheets().size() - 1, 0);
    EXPECT_EQ(answers.back(), "");

    EXPECT_EQ(answers.size(), 6U) << "one answer per dialog";
    const std::vector<std::string> one = {"requested", "open", "closed"};
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(host.log, expected) << "the page's life hears of each dialog, and of each answer";
  });
}

TEST(MacPageDialogs, TheThirdInARowIsAnsweredAtOnceForTheRestOfThePageLoad) {
  in_child([] {
    install();
    FakeDialogHost host;
    PageDialogs dialogs(host, &fake_now);
    std::vector<std::string> answers;
    auto* sink = &answers;
    const auto confirm = [&] {
      dialogs.confirm(ns("Again?"), main_frame(), ^(BOOL confirmed) {
        sink->push_back(confirmed ? "YES" : "NO");
      });
    };
    confirm();
    advance(1s);
    press_sheet_button(0, 0);
    advance(1s);
    confirm();
    advance(1s);
    press_sheet_button(1, 0);
    advance(1s);
    confirm();
    EXPECT_EQ(sheets().size(), 2U) << "no third sheet";
    EXPECT_THAT(answers, ElementsAre("YES", "YES", "NO"));
    advance(500s);
    confirm();
    EXPECT_EQ(sheets().size(), 2U) << "the page load asks nothing more";
    EXPECT_EQ(answers.back(), "NO");
    // A new document starts with a clean slate.
    dialogs.page_loaded();
    confirm();
    EXPECT_EQ(sheets().size(), 3U);
    press_sheet_button(2, 0);
    EXPECT_EQ(answers.back(), "YES");
    // Once the user has reloaded, whatever the page load still asks is answered at once.
    dialogs.stop();
    confirm();
    EXPECT_EQ(sheets().size(), 3U);
    EXPECT_EQ(answers.back(), "NO");
  });
}

TEST(MacPageDialogs, TheMessageIsCappedAndTheHeadingNamesThePageShown) {
  in_child([] {
    install();
    FakeDialogHost host;
    PageDialogs dialogs(host, &fake_now);
    const std::string ellipsis = "\xE2\x80\xA6";
    dialogs.alert(ns(std::string(2500, 'x')), main_frame(), ^{
    });
    ASSERT_EQ(sheets().size(), 1U);
    EXPECT_EQ(sheets()[0].message, std::string(2000, 'x') + ellipsis);
    press_sheet_button(0, 0);

    struct Case {
      std::string shown;
      std::string heading;
    };
    for (const Case& c : {Case{"http://127.0.0.1:38927/app", "127.0.0.1:38927 says"},
                          Case{"https://user:pw@chat.example/app", "chat.example says"},
                          Case{"about:blank", "This page says"}, Case{"", "This page says"}}) {
      advance(20s);
      host.shown = c.shown;
      dialogs.alert(ns("hi"), make_frame(true, "https", "ads.example", 0), ^{
      });
      EXPECT_EQ(sheets().back().heading, c.heading) << "named after the page shown, never a frame: " << c.shown;
      press_sheet_button(sheets().size() - 1, 0);
    }
  });
}

TEST(MacPageDialogs, AFrameOfAnotherOriginIsAnsweredAtOnce) {
  struct Case {
    const char* name;
    bool main;
    const char* protocol;
    const char* host;
    long port;
    const char* shown;
    bool asks;
  };
  const Case cases[] = {
      {"the main frame, whatever its origin", true, "https", "elsewhere.example", 0, kApp, true},
      {"a frame of the page's origin", false, "https", "chat.example", 0, kApp, true},
      {"the same origin, its port named", false, "https", "chat.example", 443, kApp, true},
      {"another site", false, "https", "ads.example", 0, kApp, false},
      {"another port", false, "https", "chat.example", 8443, kApp, false},
      {"another scheme", false, "http", "chat.example", 0, kApp, false},
      {"an opaque origin (a sandboxed frame)", false, "", "", 0, kApp, false},
      {"an IPv6 host, given without brackets", false, "http", "::1", 8080, "http://[::1]:8080/app", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in_child([&c] {
      install();
      FakeDialogHost host;
      host.shown = c.shown;
      PageDialogs dialogs(host, &fake_now);
      std::vector<std::string> answers;
      auto* sink = &answers;
      id frame = make_frame(c.main, c.protocol, c.host, c.port);
      dialogs.confirm(ns("Sure?"), frame, ^(BOOL confirmed) {
        sink->push_back(confirmed ? "YES" : "NO");
      });
      dialogs.prompt(ns("Name?"), ns("x"), frame, ^(NSString* text) {
        sink->push_back(answer_text(text));
      });
      if (c.asks) {
        EXPECT_EQ(sheets().size(), 1U);
        EXPECT_EQ(answers, std::vector<std::string>{"(null)"}) << "the prompt came while the confirm was open";
      } else {
        EXPECT_THAT(sheets(), IsEmpty());
        EXPECT_THAT(answers, ElementsAre("NO", "(null)"));
        EXPECT_THAT(host.log, IsEmpty()) << "nothing the page's life need hear of";
      }
    });
  }
}

TEST(MacPageDialogs, EveryAnswerIsGivenExactlyOnceWhateverEndsTheDialog) {
  in_child([] {
    install();
    FakeDialogHost host;
    std::vector<std::string> answers;
    auto* sink = &answers;
    const auto ask = [&](PageDialogs& dialogs) {
      dialogs.confirm(ns("?"), main_frame(), ^(BOOL confirmed) {
        sink->push_back(confirmed ? "YES" : "NO");
      });
    };
    {
      PageDialogs dialogs(host, &fake_now);
      // Closed by the shell (a reload, the page's process ending): the sheet goes too, and
      // its own completion, which AppKit still calls, gives no second answer.
      ask(dialogs);
      EXPECT_TRUE(dialogs.close());
      EXPECT_THAT(answers, ElementsAre("NO"));
      EXPECT_TRUE(sheets().back().ended);
      EXPECT_EQ(sheets().back().ended_with, NSAlertSecondButtonReturn);
      press_sheet_button(0, 0);
      EXPECT_EQ(answers.size(), 1U);
      EXPECT_FALSE(dialogs.close()) << "nothing open";

      // A new document: the old one's question is moot.
      advance(20s);
      ask(dialogs);
      dialogs.page_loaded();
      EXPECT_EQ(answers.size(), 2U);
      EXPECT_TRUE(sheets().back().ended);

      // Never two at once: the second is answered at once.
      advance(20s);
      ask(dialogs);
      ask(dialogs);
      EXPECT_EQ(answers.size(), 3U);
      EXPECT_EQ(answers.back(), "NO");
      EXPECT_EQ(sheets().size(), 3U);
    }
    // The window went with a dialog open.
    EXPECT_EQ(answers.size(), 4U);
    // No window to show a sheet on.
    host.has_window = false;
    PageDialogs windowless(host, &fake_now);
    windowless.alert(ns("?"), main_frame(), ^{
      sink->push_back("alert");
    });
    EXPECT_EQ(answers.back(), "alert");
    EXPECT_EQ(sheets().size(), 3U);
  });
}

// --- the page's life ---

struct FakeWatchHost final : WatchHost {
  id view = make_web_view(kApp);
  std::vector<std::string> log;
  std::vector<std::optional<notices::PageNotice>> notices;

  WKWebView* page_view() override { return static_cast<WKWebView*>(view); }
  void restart_page(const std::string& uri) override { log.push_back("restart " + uri); }
  void close_dialogs() override { log.push_back("close dialogs"); }
  void stop_dialogs() override { log.push_back("stop dialogs"); }
  void show_notice(const std::optional<notices::PageNotice>& notice) override { notices.push_back(notice); }

  [[nodiscard]] std::optional<notices::PageNotice> notice() const {
    return notices.empty() ? std::nullopt : notices.back();
  }
  [[nodiscard]] std::string detail() const { return notice() ? notice()->detail : "(no notice)"; }
  [[nodiscard]] std::vector<std::string> loads() const { return web_view_calls(view).loads; }
};

id refused(const std::string& uri = kApp) {
  return make_error("NSURLErrorDomain", -1004, "Could not connect to the server.", uri);
}

void page_loads(PageWatch& watch) {
  watch.load_started();
  watch.load_committed();
  watch.load_finished();
}

TEST(MacPageWatch, AnUnreachableAppPageIsLoadedAgainOnTheBackOffAndTheBarSaysWhen) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->load_started();
    watch->load_failed(static_cast<NSError*>(refused()));
    ASSERT_TRUE(host.notice());
    EXPECT_EQ(host.notice()->headline, "Brindel cannot reach the chat.");
    EXPECT_EQ(host.detail(), "Could not connect to the server. Trying again now…");
    EXPECT_EQ(host.notice()->action, "Try now");
    EXPECT_THAT(host.loads(), IsEmpty()) << "never from inside the engine's report";
    advance(0s);
    EXPECT_THAT(host.loads(), ElementsAre(kApp)) << "the first failure is tried again at once";

    // In a row: 1 s, then 2 s, counted down in the bar.
    watch->load_started();
    watch->load_failed(static_cast<NSError*>(refused()));
    EXPECT_EQ(host.detail(), "Could not connect to the server. Trying again in 1 s.");
    advance(999ms);
    EXPECT_EQ(host.loads().size(), 1U);
    advance(1ms);
    EXPECT_EQ(host.loads().size(), 2U);
    watch->load_started();
    watch->load_failed(static_cast<NSError*>(refused()));
    EXPECT_EQ(host.detail(), "Could not connect to the server. Trying again in 2 s.");
    advance(1s);
    EXPECT_EQ(host.detail(), "Could not connect to the server. Trying again in 1 s.");
    advance(1s);
    EXPECT_EQ(host.loads().size(), 3U);

    // Back: the bar goes, and nothing waits.
    page_loads(*watch);
    EXPECT_FALSE(host.notice());
    EXPECT_EQ(timers_waiting(), 0U);
    advance(120s);
    EXPECT_EQ(host.loads().size(), 3U);
  });
}

TEST(MacPageWatch, DeliberateFailuresAndOtherSitesAreNotRetried) {
  struct Case {
    const char* name;
    const char* domain;
    long code;
    const char* failing;
  };
  const Case cases[] = {
      {"a load another replaced", "NSURLErrorDomain", -999, kApp},
      {"a navigation the policy refused, or a download", "WebKitErrorDomain", 102, kApp},
      {"a type the view cannot show", "WebKitErrorDomain", 100, kApp},
      {"the page's process ended, reported on its own", "WKErrorDomain", 2, kApp},
      {"another site, the user's to reload", "NSURLErrorDomain", -1004, "https://sign-in.example/"},
      {"no failing address at all, and none shown", "NSURLErrorDomain", -1004, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in_child([&c] {
      install();
      FakeWatchHost host;
      set_web_view_uri(host.view, "");
      auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
      watch->load_started();
      watch->load_failed(static_cast<NSError*>(make_error(c.domain, c.code, "failed", c.failing)));
      advance(120s);
      EXPECT_FALSE(host.notice());
      EXPECT_THAT(host.loads(), IsEmpty());
    });
  }
  // Without the failing address the address shown is the one that failed.
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->load_failed(static_cast<NSError*>(make_error("NSURLErrorDomain", -1009, "The Internet connection appears to be offline.", "")));
    advance(0s);
    EXPECT_THAT(host.loads(), ElementsAre(kApp));
  });
}

TEST(MacPageWatch, TheServersCertificateIsNamedAndTheAppPageTriedAgain) {
  struct Case {
    long code;
    const char* detail;
  };
  const Case cases[] = {
      {-1203, "The certificate of chat.example is not from an issuer this computer trusts. Trying again now…"},
      {-1201, "The certificate of chat.example has expired, or this computer's clock is wrong. Trying again now…"},
      {-1204, "The certificate of chat.example is not valid yet, or this computer's clock is wrong. Trying again now…"},
      {-1202, "The certificate of chat.example could not be verified. Trying again now…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    in_child([&c] {
      install();
      FakeWatchHost host;
      auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
      watch->load_started();
      watch->load_failed(static_cast<NSError*>(make_error("NSURLErrorDomain", c.code, "An SSL error has occurred.", kApp)));
      ASSERT_TRUE(host.notice());
      EXPECT_EQ(host.notice()->headline, "The connection to the chat is not secure.");
      EXPECT_EQ(host.detail(), c.detail);
      EXPECT_EQ(host.notice()->action, "Try now");
      advance(0s);
      EXPECT_THAT(host.loads(), ElementsAre(kApp));
    });
  }
}

TEST(MacPageWatch, TheAppPageSentToAnotherSitesPageIsToldAndTriedAgain) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->load_started();
    // The policy refused where the server's redirect led.
    watch->load_failed(static_cast<NSError*>(
        make_error("WebKitErrorDomain", 102, "Frame load interrupted", "http://portal.example/login")));
    ASSERT_TRUE(host.notice());
    EXPECT_EQ(host.notice()->headline, "The chat's address led to another site.");
    EXPECT_EQ(host.detail(),
              "Brindel was sent to portal.example, perhaps the sign-in page of this network. Trying the chat again now…");
    EXPECT_EQ(host.notice()->action, "Open in browser");
    advance(0s);
    EXPECT_THAT(host.loads(), ElementsAre(kApp));
    watch->load_started();
    watch->load_failed(static_cast<NSError*>(
        make_error("WebKitErrorDomain", 102, "Frame load interrupted", "http://portal.example/login")));
    advance(999ms);
    EXPECT_EQ(host.loads().size(), 1U) << "the back-off as for any failure";
    advance(1ms);
    EXPECT_EQ(host.loads().size(), 2U);
  });
}

TEST(MacPageWatch, TheFailuresOfAnotherKindAreOnlyThoseTheEngineMeansSo) {
  struct Case {
    const char* domain;
    long code;
    bool deliberate;
  };
  const Case cases[] = {
      {"NSURLErrorDomain", -999, true},       {"NSURLErrorDomain", -1004, false},
      {"NSURLErrorDomain", -1001, false},     {"NSURLErrorDomain", -1200, false},
      {"WebKitErrorDomain", 100, true},       {"WebKitErrorDomain", 101, true},
      {"WebKitErrorDomain", 102, true},       {"WebKitErrorDomain", 103, true},
      {"WebKitErrorDomain", 204, true},       {"WebKitErrorDomain", 200, false},
      {"WKErrorDomain", 2, true},             {"WKErrorDomain", 3, true},
      {"WKErrorDomain", 1, false},            {"NSPOSIXErrorDomain", -999, false},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::macos::deliberate_failure(c.domain, c.code), c.deliberate) << c.domain << " " << c.code;
  }
}

TEST(MacPageWatch, AnEndedProcessComesBackAtOnceWhereTheUserWas) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    page_loads(*watch);
    set_web_view_uri(host.view, std::string(kApp) + "#channel/3");
    watch->process_ended();
    EXPECT_THAT(host.log, ElementsAre("close dialogs")) << "a dialog of the ended page waits for nothing";
    ASSERT_TRUE(host.notice());
    EXPECT_EQ(host.notice()->headline, "The chat stopped unexpectedly.");
    EXPECT_EQ(host.detail(), "Starting it again now…");
    advance(0s);
    EXPECT_THAT(host.loads(), ElementsAre(std::string(kApp) + "#channel/3"));
    page_loads(*watch);
    EXPECT_FALSE(host.notice());
  });
}

TEST(MacPageWatch, TheNetworkComingBackTriesAtOnce) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->start();
    EXPECT_TRUE(path_monitor_started());
    EXPECT_TRUE(path_monitor_on_main_queue());
    watch->load_failed(static_cast<NSError*>(refused()));
    advance(0s);
    watch->load_failed(static_cast<NSError*>(refused()));
    EXPECT_EQ(host.detail(), "Could not connect to the server. Trying again in 1 s.");
    path_update(true);
    EXPECT_EQ(host.loads().size(), 1U) << "the first report is how things stand at the start, not a change";
    path_update(false);
    EXPECT_EQ(host.loads().size(), 1U) << "no network, nothing to try";
    path_update(true);
    EXPECT_EQ(host.loads().size(), 2U) << "at once, not after the wait";
    path_update(true);
    EXPECT_EQ(host.loads().size(), 2U) << "nothing is due any more";
    watch.reset();
    EXPECT_TRUE(path_monitor_cancelled());
    path_update(true);  // a late report finds nobody
  });
}

TEST(MacPageWatch, AReloadDoesWhatThePageNeeds) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    page_loads(*watch);
    watch->reload(false);
    EXPECT_EQ(web_view_calls(host.view).reloads, 1);
    EXPECT_THAT(host.log, ElementsAre("close dialogs", "stop dialogs"))
        << "the page's dialog is answered, and what the page load still asks is answered at once";
    watch->load_started();
    watch->reload(true);
    EXPECT_EQ(web_view_calls(host.view).reloads_from_origin, 1);
    // A page due to come back is loaded at once, not what the window shows reloaded.
    watch->load_failed(static_cast<NSError*>(refused()));
    advance(0s);
    watch->load_failed(static_cast<NSError*>(refused()));
    const auto loads = host.loads().size();
    watch->reload(false);
    EXPECT_EQ(host.loads().size(), loads + 1);
    EXPECT_EQ(web_view_calls(host.view).reloads, 1);
  });
}

TEST(MacPageWatch, APageThatStopsAnsweringIsNoticedByTheProbeAndRestartedByAReload) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->start();
    page_loads(*watch);
    advance(10s);
    EXPECT_THAT(web_view_calls(host.view).scripts, ElementsAre("0")) << "the same probe as on every platform";
    EXPECT_EQ(answer_scripts(host.view), 1U);
    advance(10s);
    EXPECT_EQ(web_view_calls(host.view).scripts.size(), 2U);
    // Unanswered: the next round finds it overdue.
    advance(10s);
    ASSERT_TRUE(host.notice());
    EXPECT_EQ(host.notice()->headline, "The chat is not responding.");
    EXPECT_EQ(host.detail(), "Brindel restarts it in 30 s unless it recovers.");
    EXPECT_EQ(host.notice()->action, "Restart now");
    advance(12s);
    EXPECT_EQ(host.detail(), "Brindel restarts it in 18 s unless it recovers.") << "the bar counts down";

    watch->reload(false);
    EXPECT_EQ(web_view_calls(host.view).reloads, 0) << "a reload would wait behind the page's script";
    EXPECT_THAT(host.log, ElementsAre("close dialogs", "stop dialogs"));
    EXPECT_EQ(run_main_queue(), 1U) << "restarted from the main queue, not from inside the call";
    EXPECT_THAT(host.log, ElementsAre("close dialogs", "stop dialogs", "restart https://chat.example/app"));
    EXPECT_FALSE(host.notice()) << "the user asked: nothing to tell";
    // The old page's late answer says nothing of the new one.
    EXPECT_EQ(answer_scripts(host.view), 1U);
    EXPECT_FALSE(host.notice());
  });
}

TEST(MacPageWatch, APageThatStaysUnresponsiveIsRestartedAndTheBarSaysSo) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->start();
    page_loads(*watch);
    advance(20s);  // sent at 10 s, overdue at 20 s
    ASSERT_TRUE(host.notice());
    EXPECT_EQ(host.notice()->headline, "The chat is not responding.");
    advance(29s);
    EXPECT_EQ(run_main_queue(), 0U);
    advance(1s);
    EXPECT_EQ(run_main_queue(), 1U);
    EXPECT_EQ(host.log.back(), "restart https://chat.example/app");
    ASSERT_TRUE(host.notice());
    EXPECT_EQ(host.notice()->headline, "The chat stopped responding and Brindel restarted it.");
    EXPECT_TRUE(host.notice()->action.empty()) << "a notice the user may close";
    watch->notice_dismissed();
    EXPECT_FALSE(host.notice());
  });
}

TEST(MacPageWatch, APageWaitingOnTheUsersDialogIsNotHung) {
  in_child([] {
    install();
    FakeWatchHost host;
    auto watch = std::make_shared<PageWatch>(host, kApp, &fake_now);
    watch->start();
    page_loads(*watch);
    watch->dialog_open(true);
    advance(60s);
    EXPECT_THAT(web_view_calls(host.view).scripts, IsEmpty());
    EXPECT_FALSE(host.notice());
    watch->dialog_open(false);
    advance(10s);
    EXPECT_EQ(web_view_calls(host.view).scripts.size(), 1U);
    // A reload the page holds up with dialogs becomes a restart.
    watch->reload(false);
    watch->dialog_requested(false);
    EXPECT_EQ(run_main_queue(), 1U);
    EXPECT_EQ(host.log.back(), "restart https://chat.example/app");
  });
}

// --- the bar above the page ---

TEST(MacPageBar, TheBarSaysWhatThePagesLifeSaysAndItsButtonsDoWhatTheySay) {
  in_child([] {
    install();
    std::vector<std::string> pressed;
    PageBar bar({[&] { pressed.push_back("act"); }, [&] { pressed.push_back("dismiss"); }});
    id view = bar.view();
    EXPECT_TRUE(view_hidden(view)) << "hidden until there is something to say";
    const auto parts = subviews(view);
    ASSERT_EQ(parts.size(), 4U);
    id headline = parts[0];
    id detail = parts[1];
    id action = parts[2];
    id close = parts[3];

    bar.show(notices::compose(notices::PageProblem::CannotReach, "Could not connect to the server", 5s));
    EXPECT_FALSE(view_hidden(view));
    EXPECT_TRUE(bar.shown());
    EXPECT_EQ(view_text(headline), "Brindel cannot reach the chat.");
    EXPECT_TRUE(font_is_bold(headline));
    EXPECT_FALSE(font_is_bold(detail));
    EXPECT_EQ(view_text(detail), "Could not connect to the server. Trying again in 5 s.");
    EXPECT_EQ(view_text(action), "Try now");
    EXPECT_FALSE(view_hidden(action));
    EXPECT_TRUE(view_hidden(close)) << "a notice with an action is not closed";
    click(action);
    EXPECT_THAT(pressed, ElementsAre("act"));

    bar.show(notices::compose(notices::PageProblem::NotResponding, "", 30s));
    EXPECT_EQ(view_text(action), "Restart now");

    bar.show(notices::compose(notices::PageProblem::Restarted, "", std::nullopt));
    EXPECT_EQ(view_text(headline), "The chat stopped responding and Brindel restarted it.");
    EXPECT_TRUE(view_hidden(action));
    EXPECT_FALSE(view_hidden(close));
    click(close);
    EXPECT_THAT(pressed, ElementsAre("act", "dismiss"));

    bar.show(std::nullopt);
    EXPECT_TRUE(view_hidden(view));
    EXPECT_FALSE(bar.shown());
    EXPECT_FALSE(sent("a click on a button without a target or an action"));
  });
}

// --- the user's presses and the shell's keys ---

struct FakeInputHost final : InputHost {
  id window = make_window();
  std::vector<std::string> log;

  NSWindow* input_window() override { return static_cast<NSWindow*>(window); }
  bool page_dialog_open() override { return objc::send(window, objc::sel("attachedSheet")) != nil; }
  void user_pressed() override { log.push_back("press"); }
  void reload(bool bypass_cache) override { log.push_back(bypass_cache ? "reload bypassing cache" : "reload"); }
  void zoom(zoom::Step step) override {
    log.push_back(step == zoom::Step::In ? "zoom in" : step == zoom::Step::Out ? "zoom out" : "actual size");
  }
  void close_dialogs() override { log.push_back("close dialogs"); }
  void close_window() override { log.push_back("close window"); }
};

constexpr unsigned long kCommand = 1UL << 20;
constexpr unsigned long kShift = 1UL << 17;
constexpr unsigned long kOption = 1UL << 19;
constexpr unsigned long kControl = 1UL << 18;
constexpr unsigned long kKeypad = 1UL << 21;
constexpr unsigned long kFunction = 1UL << 23;

struct KeyCase {
  const char* name;
  std::string ignoring;
  std::string characters;
  unsigned long flags;
  bool taken;
  std::vector<std::string> log;
};

TEST(MacShellInput, TheShellsKeysAreTakenBeforeThePageSeesThem) {
  const std::vector<KeyCase> cases = {
      {"Cmd+R", "r", "r", kCommand, true, {"press", "reload"}},
      {"Cmd+R with Caps Lock", "R", "R", kCommand | (1UL << 16), true, {"press", "reload"}},
      {"Cmd+Shift+R", "R", "R", kCommand | kShift, true, {"press", "reload bypassing cache"}},
      {"Cmd+=", "=", "=", kCommand, true, {"press", "zoom in"}},
      {"Cmd++ (Shift+=)", "+", "+", kCommand | kShift, true, {"press", "zoom in"}},
      {"Cmd with the keypad's +", "+", "+", kCommand | kKeypad, true, {"press", "zoom in"}},
      {"Cmd+-", "-", "-", kCommand, true, {"press", "zoom out"}},
      {"Cmd+_ (Shift+-)", "_", "_", kCommand | kShift, true, {"press", "zoom out"}},
      {"Cmd with the keypad's -", "-", "-", kCommand | kKeypad, true, {"press", "zoom out"}},
      {"Cmd+0", "0", "0", kCommand, true, {"press", "actual size"}},
      {"Cmd with the keypad's 0", "0", "0", kCommand | kKeypad, true, {"press", "actual size"}},
      {"Cmd+R under a Cyrillic layout", "\xD0\xBA", "r", kCommand, true, {"press", "reload"}},
      {"Cmd+Shift+0 gives another character", ")", ")", kCommand | kShift, false, {"press"}},
      {"Control with Command is no shortcut of the shell's", "r", "r", kCommand | kControl, false, {"press"}},
      {"Option with Command neither", "=", "=", kCommand | kOption, false, {"press"}},
      {"R alone is the page's", "r", "r", 0, false, {"press"}},
      {"Cmd+A is the page's", "a", "a", kCommand, false, {"press"}},
      {"Cmd+Q is the menu's", "q", "q", kCommand, false, {"press"}},
      {"Cmd+W is the menu's", "w", "w", kCommand, false, {"press"}},
      {"Option+Left moves the cursor in a text field", "\xEF\x9C\x82", "\xEF\x9C\x82", kOption | kFunction | kKeypad,
       false, {"press"}},
      {"F5 is the system's on a Mac", "\xEF\x9C\x88", "\xEF\x9C\x88", kFunction, false, {"press"}},
  };
  in_child([&cases] {
    install();
    FakeInputHost host;
    ShellInput input(host);
    input.start();
    ASSERT_TRUE(monitor_installed());
    EXPECT_EQ(monitor_mask(), NSEventMaskKeyDown | NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown |
                                  NSEventMaskOtherMouseDown);
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(c.name);
      host.log.clear();
      id event = make_key_event(host.window, c.ignoring, c.characters, c.flags);
      id dispatched = pass_through_monitor(event);
      EXPECT_EQ(dispatched == nil, c.taken);
      if (!c.taken) EXPECT_EQ(dispatched, event) << "dispatched unchanged";
      EXPECT_EQ(host.log, c.log);
    }
  });
}

TEST(MacShellInput, PressesInTheWindowCountAndADialogKeepsItsOwnKeys) {
  in_child([] {
    install();
    FakeInputHost host;
    id elsewhere = make_window();
    {
      ShellInput input(host);
      input.start();
      for (unsigned long type : {NSEventTypeLeftMouseDown, NSEventTypeRightMouseDown, NSEventTypeOtherMouseDown}) {
        id click = make_mouse_event(host.window, type);
        EXPECT_EQ(pass_through_monitor(click), click);
      }
      EXPECT_EQ(pass_through_monitor(make_key_event(host.window, "x", "x", 0)) != nil, true);
      EXPECT_EQ(host.log.size(), 4U) << "every press in the window";
      host.log.clear();
      // Another window's events (the About panel) are not the page's.
      pass_through_monitor(make_mouse_event(elsewhere, NSEventTypeLeftMouseDown));
      EXPECT_EQ(pass_through_monitor(make_key_event(elsewhere, "r", "r", kCommand)) != nil, true);
      pass_through_monitor(make_mouse_event(nil, NSEventTypeLeftMouseDown));
      EXPECT_THAT(host.log, IsEmpty());

      // A page's dialog as a sheet on the window.
      id alert = objc::send(objc::send_class(objc_getClass("NSAlert"), objc::sel("alloc")), objc::sel("init"));
      void (^nothing)(NSModalResponse) = ^(NSModalResponse) {
      };
      objc::send<void>(alert, objc::sel("beginSheetModalForWindow:completionHandler:"), host.window, nothing);
      id sheet = sheets().back().sheet_window;
      const std::vector<KeyCase> over_dialog = {
          {"typing into the dialog is no press of the page's", "x", "x", 0, false, {}},
          {"Cmd+= is the dialog's", "=", "=", kCommand, false, {}},
          {"Cmd+R reloads, which answers the dialog", "r", "r", kCommand, true, {"reload"}},
          {"Cmd+W answers the dialog and closes the window", "w", "w", kCommand, true,
           {"close dialogs", "close window"}},
          {"Cmd+Q answers the dialog and leaves quitting to the menu", "q", "q", kCommand, false, {"close dialogs"}},
      };
      for (const KeyCase& c : over_dialog) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        EXPECT_EQ(pass_through_monitor(make_key_event(sheet, c.ignoring, c.characters, c.flags)) == nil, c.taken);
        EXPECT_EQ(host.log, c.log);
      }
      host.log.clear();
      pass_through_monitor(make_mouse_event(sheet, NSEventTypeLeftMouseDown));
      EXPECT_THAT(host.log, IsEmpty()) << "a click in the dialog is no press of the page's";
      // A key that reaches the window itself while the dialog is open is still a press.
      host.log.clear();
      EXPECT_NE(pass_through_monitor(make_key_event(host.window, "=", "=", kCommand)), nil)
          << "over a dialog the zoom keys are the dialog's";
      EXPECT_THAT(host.log, ElementsAre("press"));
    }
    EXPECT_TRUE(monitor_removed()) << "the monitor goes with the window's input";
    host.log.clear();
    id event = make_key_event(host.window, "r", "r", kCommand);
    EXPECT_EQ(pass_through_monitor(event), event) << "a monitor left behind does nothing";
    EXPECT_THAT(host.log, IsEmpty());
  });
}

TEST(MacShellInput, KeysAndModifiersAsTheKeyMapNumbersThem) {
  using platform::macos::key_modifiers;
  using platform::macos::keysym_of;
  EXPECT_EQ(key_modifiers(kCommand), keys::kPrimary);
  EXPECT_EQ(key_modifiers(kCommand | kShift), keys::kPrimary | keys::kShift);
  EXPECT_EQ(key_modifiers(kOption), keys::kAlt);
  EXPECT_EQ(key_modifiers(kControl | kCommand), keys::kOther | keys::kPrimary);
  EXPECT_EQ(key_modifiers((1UL << 16) | kKeypad | kFunction), 0U) << "Caps Lock, keypad and fn are no modifiers";

  struct Case {
    char32_t character;
    bool keypad;
    keys::Keysym keysym;
  };
  const Case cases[] = {
      {U'r', false, 0x72},           {U'R', false, 0x52},         {U'=', false, keys::sym::kEqual},
      {U'+', true, keys::sym::kKpAdd}, {U'-', true, keys::sym::kKpSubtract}, {U'0', true, keys::sym::kKp0},
      {U'7', true, 0xffb7},          {U'0', false, keys::sym::k0}, {U'\u00e9', false, 0xe9},
      {U'\u043a', false, 0x0100043a}, {U'\U0001F600', false, 0x0101F600},
      {U'\uF702', false, 0},         {U'\uF708', true, 0},        {U'\r', false, 0},
      {0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysym_of(c.character, c.keypad), c.keysym) << static_cast<unsigned>(c.character);
  }
}

}  // namespace
}  // namespace brindel::test::macos

// The notification service run against stand-ins of the system classes under the GNU
// Objective-C runtime. Each scenario runs in a child process: a class name can be
// registered only once per process, and the service's once-flags are process-wide.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objc/runtime.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/notifications/click.hpp"
#include "platform/macos/notifications.hpp"
#include "objc_send.hpp"
#include "platform/macos/sdk.hpp"
#include "in_child.hpp"
#include "stand_ins.hpp"

// The protocols become known to the runtime through a class that adopts them, as on macOS
// where the frameworks' classes do (the delegate protocol inherits NSObject). The carrier is
// never instantiated, so the methods NSObject requires are left out.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wprotocol"
__attribute__((objc_root_class))
@interface BrindelTestProtocolCarrier <UNUserNotificationCenterDelegate>
@end
@implementation BrindelTestProtocolCarrier
@end
#pragma clang diagnostic pop

namespace brindel::test::macos {
namespace {

namespace service = brindel::notifications::macos;
using ::testing::ElementsAre;

bool sent(const std::string& entry) {
  const auto log = messages();
  return std::find(log.begin(), log.end(), entry) != log.end();
}

bool any_message_to(const std::string& class_name) {
  for (const auto& entry : messages()) {
    if (entry.rfind(class_name + ".", 0) == 0) return true;
  }
  return false;
}

TEST(MacNotifications, NothingHappensWithoutABundleIdentifier) {
  in_child([] {
    install_stand_ins({.bundle_identifier = std::nullopt});
    EXPECT_FALSE(service::has_bundle_identifier());
    service::request_permission();
    service::show_notification("Hi", "body", "tag");
    EXPECT_FALSE(any_message_to("UNUserNotificationCenter"));
    EXPECT_FALSE(any_message_to("UNMutableNotificationContent"));
    EXPECT_EQ(objc_getClass(service::kDelegateClassName), Nil) << "no delegate without a bundle";
  });
}

TEST(MacNotifications, AMissingClassStopsAtThatClass) {
  struct Case {
    const char* missing;
    bool delegate_installed;
    bool authorisation_asked;
    bool posted;
  };
  const Case cases[] = {
      {"NSBundle", false, false, false},
      {"UNUserNotificationCenter", false, false, false},
      {"UNMutableNotificationContent", true, true, false},
      {"UNNotificationRequest", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    in_child([&c] {
      install_stand_ins({.missing = {c.missing}});
      service::request_permission();
      service::show_notification("Hi", "body", "tag");
      EXPECT_EQ(objc_getClass(service::kDelegateClassName) != Nil, c.delegate_installed);
      EXPECT_EQ(!authorisation_options().empty(), c.authorisation_asked);
      EXPECT_EQ(!posted_requests().empty(), c.posted);
      EXPECT_FALSE(any_message_to("UNMutableNotificationContent"));
    });
  }
}

TEST(MacNotifications, WithoutTheSoundClassTheNotificationHasNoSound) {
  in_child([] {
    install_stand_ins({.missing = {"UNNotificationSound"}});
    service::show_notification("Hi", "body", "tag");
    const auto posted = posted_requests();
    ASSERT_EQ(posted.size(), 1U);
    EXPECT_FALSE(posted[0].default_sound);
    EXPECT_FALSE(sent("UNMutableNotificationContent.setSound:"));
  });
}

TEST(MacNotifications, EveryRequestAsksForBadgeSoundAndAlert) {
  in_child([] {
    install_stand_ins({});
    service::request_permission();
    service::show_notification("a", "", "");
    service::show_notification("b", "", "");
    service::request_permission();
    EXPECT_THAT(authorisation_options(), ElementsAre(7UL, 7UL, 7UL, 7UL));
    EXPECT_EQ(posted_requests().size(), 2U);
  });
}

TEST(MacNotifications, NothingIsPostedWhenNotGranted) {
  in_child([] {
    install_stand_ins({.grant = false});
    service::show_notification("Hi", "body", "tag");
    service::show_notification("Hi again", "body", "tag");
    EXPECT_EQ(authorisation_options().size(), 2U);
    EXPECT_TRUE(posted_requests().empty());
    EXPECT_FALSE(any_message_to("UNMutableNotificationContent"));
    EXPECT_FALSE(sent("UNUserNotificationCenter.addNotificationRequest:withCompletionHandler:"));
  });
}

TEST(MacNotifications, PostsOnlyFromTheAuthorisationAnswer) {
  in_child([] {
    install_stand_ins({.defer_answers = true});
    // Longer than any string keeps in place, so that the texts live on the heap.
    const std::string long_title(100, 'T');
    const std::string long_body(100, 'B');
    std::string title = long_title;
    std::string body = long_body;
    service::show_notification(title, body, "t-1");
    // The caller's texts, and the copies the call was given, may be gone by the time the
    // system answers: their memory is taken over meanwhile.
    title.assign(64, 'x');
    body.clear();
    const std::string reuse_a(100, 'x');
    const std::string reuse_b(100, 'y');
    EXPECT_EQ(authorisation_options().size(), 1U);
    EXPECT_TRUE(posted_requests().empty()) << "posted before the answer";
    answer_pending_authorisations();
    const auto posted = posted_requests();
    ASSERT_EQ(posted.size(), 1U);
    EXPECT_EQ(posted[0].identifier, "t-1");
    EXPECT_EQ(posted[0].title, long_title);
    EXPECT_EQ(posted[0].body, long_body);
    EXPECT_TRUE(posted[0].default_sound);
    EXPECT_FALSE(posted[0].has_trigger);
  });
}

TEST(MacNotifications, RequestCarriesIdentifierTitleBodyAndDefaultSound) {
  struct Case {
    std::string title, body, tag, identifier;
  };
  const std::vector<Case> cases = {
      {"Hi", "", "", "brindel-notification"},
      {"Hi", "x", "t", "t"},
      {"Hi", "x", "   ", "brindel-notification"},
      {"Hi", "x", "\xE3\x80\x80\xC2\xA0\t", "brindel-notification"},  // ideographic space, NBSP
      {"Hi", "x", " a ", " a "},
      {"Grüße \"quoted\" \\", "line 1\nline 2 \xF0\x9F\x98\x80", "tag\nwith \"quote\"",
       "tag\nwith \"quote\""},
      {std::string("nul\0inside", 10), "b", "t", "t"},
  };
  in_child([&cases] {
    install_stand_ins({});
    for (const Case& c : cases) service::show_notification(c.title, c.body, c.tag);
    const auto posted = posted_requests();
    ASSERT_EQ(posted.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(posted[i].identifier, cases[i].identifier);
      EXPECT_EQ(posted[i].title, cases[i].title);
      EXPECT_EQ(posted[i].body, cases[i].body);
      EXPECT_TRUE(posted[i].default_sound);
      EXPECT_FALSE(posted[i].has_trigger);
    }
  });
}

TEST(MacNotifications, TextThatIsNotUtf8PostsNothing) {
  in_child([] {
    install_stand_ins({});
    // NSString refuses bytes that are not UTF-8; the system refuses a nil title.
    service::show_notification("bad \xFF", "b", "t");
    service::show_notification("t", "bad \xC3", "t");
    service::show_notification("t", "b", "bad \xED\xA0\x80");
    EXPECT_EQ(authorisation_options().size(), 3U);
    EXPECT_TRUE(posted_requests().empty());
    EXPECT_FALSE(sent("UNNotificationRequest.requestWithIdentifier:content:trigger:"));
    service::show_notification("fine", "b", "t");
    EXPECT_EQ(posted_requests().size(), 1U);
  });
}

TEST(MacNotifications, DelegateClassIsRegisteredAsSpecifiedAndInstalledOnce) {
  in_child([] {
    install_stand_ins({});
    service::request_permission();
    service::show_notification("Hi", "", "");
    service::request_permission();

    Class cls = objc_getClass("BrindelNotificationDelegate");
    ASSERT_NE(cls, Nil);
    EXPECT_STREQ(class_getName(cls), "BrindelNotificationDelegate");
    EXPECT_EQ(class_getSuperclass(cls), objc_getClass("NSObject"));
    unsigned int protocol_count = 0;
    Protocol** protocols = class_copyProtocolList(cls, &protocol_count);
    std::vector<std::string> protocol_names;
    for (unsigned int i = 0; i < protocol_count; ++i) {
      protocol_names.push_back(protocol_getName(protocols[i]));
    }
    std::free(protocols);
    std::sort(protocol_names.begin(), protocol_names.end());
    EXPECT_THAT(protocol_names, ElementsAre("NSObject", "UNUserNotificationCenterDelegate"));

    unsigned int method_count = 0;
    Method* methods = class_copyMethodList(cls, &method_count);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < method_count; ++i) names.push_back(sel_getName(method_getName(methods[i])));
    std::free(methods);
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:",
                                   "userNotificationCenter:willPresentNotification:withCompletionHandler:"));
    EXPECT_EQ(class_getInstanceSize(cls), class_getInstanceSize(objc_getClass("NSObject")))
        << "no instance variables";

    const auto delegates = delegates_set();
    ASSERT_EQ(delegates.size(), 1U);
    EXPECT_EQ(object_getClass(delegates[0]), cls);
    // Installed before the first authorisation request.
    const auto log = messages();
    const auto set = std::find(log.begin(), log.end(), "UNUserNotificationCenter.setDelegate:");
    const auto asked = std::find_if(log.begin(), log.end(), [](const std::string& e) {
      return e.rfind("UNUserNotificationCenter.requestAuthorizationWithOptions:", 0) == 0;
    });
    EXPECT_LT(set - log.begin(), asked - log.begin());
  });
}

TEST(MacNotifications, RacingThreadsInstallOneDelegate) {
  in_child([] {
    install_stand_ins({});
    Class centre_class = objc_getClass("UNUserNotificationCenter");
    id centre = objc::send_class(centre_class, objc::sel("currentNotificationCenter"));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        if (i % 2 == 0) {
          service::ensure_delegate(centre);
        } else {
          service::show_notification("Hi", "", "");
        }
      });
    }
    while (ready.load() != 8) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(delegates_set().size(), 1U);
    int created = 0;
    for (const auto& entry : messages()) created += entry == "BrindelNotificationDelegate.new";
    EXPECT_EQ(created, 1);
    EXPECT_EQ(posted_requests().size(), 4U);
  });
}

TEST(MacNotifications, WillPresentAnswersBannerListAndSound) {
  in_child([] {
    install_stand_ins({});
    service::request_permission();
    const auto delegates = delegates_set();
    ASSERT_EQ(delegates.size(), 1U);
    // The centre calls the method through the runtime, as the system does.
    __block std::vector<unsigned long> answers;
    service::PresentationHandler completion = ^(unsigned long options) {
      answers.push_back(options);
    };
    objc::send<void>(delegates[0], objc::sel("userNotificationCenter:willPresentNotification:withCompletionHandler:"),
                     id{nil}, id{nil}, completion);
    EXPECT_THAT(answers, ElementsAre(26UL));
  });
}

void click_through_delegate(id response) {
  const auto delegates = delegates_set();
  ASSERT_EQ(delegates.size(), 1U);
  service::ResponseHandler completion = ^{
    record("completion");
  };
  objc::send<void>(delegates[0],
                   objc::sel("userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:"),
                   id{nil}, response, completion);
}

// The click is handed over and completed at once; the activation waits on the main queue.
TEST(MacNotifications, ClickActivatesHandsTheExactIdentifierOverAndCompletesLast) {
  const std::vector<std::string> identifiers = {
      "t-1",
      "brindel-notification",
      "say \"hi\"",
      "back\\slash",
      "two\nlines\r\n",
      "Grüße \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\x94",
      " a ",
  };
  in_child([&identifiers] {
    install_stand_ins({});
    service::request_permission();
    notifications::set_click_handler([](std::string identifier) { record("click:" + identifier); });
    for (const auto& identifier : identifiers) {
      SCOPED_TRACE(identifier);
      const auto before = messages().size();
      click_through_delegate(make_response(identifier));
      EXPECT_EQ(run_main_queue(), 1U);
      const auto log = messages();
      const std::vector<std::string> tail(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
      EXPECT_THAT(tail, ElementsAre("click:" + identifier, "completion", "NSApplication.sharedApplication",
                                    "NSApplication.activateIgnoringOtherApps:=YES"));
    }
  });
}

TEST(MacNotifications, ClickWithoutAnIdentifierStillActivatesAndCompletes) {
  struct Case {
    const char* name;
    bool with_identifier, with_request, with_notification, with_response;
  };
  const Case cases[] = {
      {"nil identifier", false, true, true, true},
      {"nil request", true, false, true, true},
      {"nil notification", true, true, false, true},
      {"nil response", true, true, true, false},
  };
  in_child([&cases] {
    install_stand_ins({});
    service::request_permission();
    notifications::set_click_handler([](std::string identifier) { record("click:" + identifier); });
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const auto before = messages().size();
      id response = c.with_response
                        ? make_response(c.with_identifier ? std::optional<std::string>("t") : std::nullopt,
                                        c.with_request, c.with_notification)
                        : nil;
      click_through_delegate(response);
      EXPECT_EQ(run_main_queue(), 1U);
      const auto log = messages();
      const std::vector<std::string> tail(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
      EXPECT_THAT(tail, ElementsAre("completion", "NSApplication.sharedApplication",
                                    "NSApplication.activateIgnoringOtherApps:=YES"));
    }
  });
}

TEST(MacNotifications, ClickBeforeTheHandlerIsInstalledOnlyActivates) {
  in_child([] {
    install_stand_ins({});
    service::request_permission();
    click_through_delegate(make_response("early"));
    run_main_queue();
    EXPECT_EQ(activations(), 1);
    notifications::set_click_handler([](std::string identifier) { record("first:" + identifier); });
    notifications::set_click_handler([](std::string identifier) { record("second:" + identifier); });
    click_through_delegate(make_response("late"));
    run_main_queue();
    EXPECT_EQ(activations(), 2);
    EXPECT_TRUE(sent("first:late"));
    EXPECT_FALSE(sent("first:early"));
    EXPECT_FALSE(sent("second:late")) << "the first fill wins";
  });
}

TEST(MacNotifications, ClickWithoutNSApplicationStillReachesThePage) {
  in_child([] {
    install_stand_ins({.missing = {"NSApplication"}});
    service::request_permission();
    notifications::set_click_handler([](std::string identifier) { record("click:" + identifier); });
    click_through_delegate(make_response("t"));
    EXPECT_EQ(run_main_queue(), 0U) << "nothing to activate";
    const auto log = messages();
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[log.size() - 2], "click:t");
    EXPECT_EQ(log.back(), "completion");
    EXPECT_EQ(activations(), 0);
  });
}

// The centre delivers the click on a thread of its own; AppKit may be touched from the main
// thread only, and the window's requests (queued there by the click handler, as the main
// window does) must find the application already in front.
TEST(MacNotifications, ClickFromTheCentresThreadActivatesOnTheMainQueueBeforeTheWindow) {
  in_child([] {
    install_stand_ins({});
    service::request_permission();
    notifications::set_click_handler([](std::string identifier) {
      dispatch_async(dispatch_get_main_queue(), ^{
        record("window:" + identifier);
      });
    });
    std::thread centre([] { click_through_delegate(make_response("t")); });
    centre.join();
    EXPECT_FALSE(any_message_to("NSApplication")) << "AppKit used on the centre's thread";
    EXPECT_TRUE(sent("completion"));
    EXPECT_EQ(run_main_queue(), 2U);
    EXPECT_EQ(activations(), 1);
    EXPECT_EQ(activations_off_main_thread(), 0);
    const auto log = messages();
    const auto activated = std::find(log.begin(), log.end(), "NSApplication.activateIgnoringOtherApps:=YES");
    const auto window = std::find(log.begin(), log.end(), "window:t");
    ASSERT_NE(activated, log.end());
    ASSERT_NE(window, log.end());
    EXPECT_LT(activated - log.begin(), window - log.begin());
    EXPECT_FALSE(sent("dispatch_async to a queue other than the main queue"));
  });
}

TEST(MacNotificationsDeathTest, TakenDelegateClassNameIsFatal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        install_stand_ins({});
        Class squatter = objc_allocateClassPair(objc_getClass("NSObject"), "BrindelNotificationDelegate", 0);
        objc_registerClassPair(squatter);
        service::request_permission();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(101), "BrindelNotificationDelegate");
}

}  // namespace
}  // namespace brindel::test::macos

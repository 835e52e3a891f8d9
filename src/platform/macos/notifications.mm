#include "platform/macos/notifications.hpp"

#include <objc/runtime.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "core/guard.hpp"
#include "core/notifications/click.hpp"
#include "platform/macos/sdk.hpp"

// The class of that name as the running process knows it, Nil where the system lacks it.
// The name is written once, as a type, so the compiler checks it against the declarations.
#define BRINDEL_RUNTIME_CLASS(name) (static_cast<void>(sizeof(name*)), objc_getClass(#name))
// The same for a protocol. On a Mac the @protocol expression also compiles the protocol's
// description into the program, which registers it with the runtime when it loads.
#define BRINDEL_RUNTIME_PROTOCOL(name) (static_cast<void>(@protocol(name)), objc_getProtocol(#name))

namespace brindel::notifications::macos {
namespace {

constexpr UNAuthorizationOptions kAuthorization =
    UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert;
static_assert(kAuthorization == kAuthorizationOptions);
constexpr UNNotificationPresentationOptions kPresentation = UNNotificationPresentationOptionSound |
                                                            UNNotificationPresentationOptionList |
                                                            UNNotificationPresentationOptionBanner;
static_assert(kPresentation == kPresentationOptions);

// Returns void; self, _cmd, then three objects, the last of them a block.
constexpr const char* kDelegateMethodTypes = "v@:@@@?";

// An NSString with exactly these bytes (a NUL inside is kept), owned by the caller; nil
// when the bytes are not UTF-8 or there is no NSString.
NSString* make_string(const std::string& text) {
  Class string_class = BRINDEL_RUNTIME_CLASS(NSString);
  if (string_class == Nil) return nil;
  NSString* blank = [string_class alloc];
  return [blank initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}

// Runs in the authorisation completion handler, on whatever thread the centre chose.
void post(const std::string& title, const std::string& body,
          const std::string& identifier) noexcept {
  guarded([&] {
    Class centre_class = BRINDEL_RUNTIME_CLASS(UNUserNotificationCenter);
    Class content_class = BRINDEL_RUNTIME_CLASS(UNMutableNotificationContent);
    Class request_class = BRINDEL_RUNTIME_CLASS(UNNotificationRequest);
    if (centre_class == Nil || content_class == Nil || request_class == Nil) return;
    UNUserNotificationCenter* centre = [centre_class currentNotificationCenter];

    UNMutableNotificationContent* content = [content_class new];
    NSString* title_text = make_string(title);
    NSString* body_text = make_string(body);
    NSString* identifier_text = make_string(identifier);
    // The system refuses nil for any of these; a page's text that is not UTF-8 posts nothing.
    if (content != nil && title_text != nil && body_text != nil && identifier_text != nil) {
      [content setTitle:title_text];
      [content setBody:body_text];
      if (Class sound_class = BRINDEL_RUNTIME_CLASS(UNNotificationSound); sound_class != Nil) {
        [content setSound:[sound_class defaultSound]];
      }
      UNNotificationRequest* request = [request_class requestWithIdentifier:identifier_text
                                                                    content:content
                                                                    trigger:nil];
      [centre addNotificationRequest:request
               withCompletionHandler:^(NSError* error) {
                 (void)error;
               }];
    }
    [identifier_text release];
    [body_text release];
    [title_text release];
    [content release];
  });
}

// The runtime passes the block as an object pointer; the parameter type says what it is.
void will_present_method(id self, SEL cmd, UNUserNotificationCenter* centre,
                         UNNotification* notification, PresentationHandler completion) {
  (void)self;
  (void)cmd;
  will_present(centre, notification, completion);
}

void did_receive_method(id self, SEL cmd, UNUserNotificationCenter* centre,
                        UNNotificationResponse* response, ResponseHandler completion) {
  (void)self;
  (void)cmd;
  did_receive(centre, response, completion);
}

// The class is made at run time, so nothing compares its methods with the protocol the
// centre calls them by. These messages do, without being sent: each compiles only when the
// protocol declares that method taking what the function above takes.
using CentreDelegate = id<UNUserNotificationCenterDelegate>;
static_assert(std::is_void_v<decltype([std::declval<CentreDelegate>()
                   userNotificationCenter:std::declval<UNUserNotificationCenter*>()
                  willPresentNotification:std::declval<UNNotification*>()
                    withCompletionHandler:std::declval<PresentationHandler>()])>);
static_assert(std::is_void_v<decltype([std::declval<CentreDelegate>()
                          userNotificationCenter:std::declval<UNUserNotificationCenter*>()
                  didReceiveNotificationResponse:std::declval<UNNotificationResponse*>()
                           withCompletionHandler:std::declval<ResponseHandler>()])>);

[[noreturn]] void class_name_taken() {
  std::fprintf(stderr, "Unable to register the class %s: a class of that name already exists\n",
               kDelegateClassName);
  std::fflush(stderr);
  std::_Exit(101);
}

Class register_delegate_class() {
  Class superclass = BRINDEL_RUNTIME_CLASS(NSObject);
  if (superclass == Nil) return Nil;
  Class cls = objc_allocateClassPair(superclass, kDelegateClassName, 0);
  if (cls == Nil) class_name_taken();
  if (Protocol* protocol = BRINDEL_RUNTIME_PROTOCOL(NSObject); protocol != nullptr) {
    class_addProtocol(cls, protocol);
  }
  // Declared as well as implemented: the centre may ask its delegate whether it conforms.
  if (Protocol* protocol = BRINDEL_RUNTIME_PROTOCOL(UNUserNotificationCenterDelegate);
      protocol != nullptr) {
    class_addProtocol(cls, protocol);
  }
  class_addMethod(cls,
                  @selector(userNotificationCenter:willPresentNotification:withCompletionHandler:),
                  reinterpret_cast<IMP>(&will_present_method), kDelegateMethodTypes);
  class_addMethod(
      cls, @selector(userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:),
      reinterpret_cast<IMP>(&did_receive_method), kDelegateMethodTypes);
  objc_registerClassPair(cls);
  return cls;
}

Class delegate_class() {
  static std::once_flag registered;
  static Class cls = Nil;
  std::call_once(registered, [] { cls = register_delegate_class(); });
  return cls;
}

}  // namespace

bool has_bundle_identifier() noexcept {
  Class bundle_class = BRINDEL_RUNTIME_CLASS(NSBundle);
  if (bundle_class == Nil) return false;
  return [[bundle_class mainBundle] bundleIdentifier] != nil;
}

void ensure_delegate(id centre) noexcept {
  static std::once_flag installed;
  guarded([centre] {
    std::call_once(installed, [centre] {
      Class cls = delegate_class();
      if (cls == Nil) return;
      // Never released: the centre holds its delegate weakly.
      CentreDelegate delegate = [cls new];
      [static_cast<UNUserNotificationCenter*>(centre) setDelegate:delegate];
    });
  });
}

void request_permission() noexcept {
  if (!has_bundle_identifier()) return;
  Class centre_class = BRINDEL_RUNTIME_CLASS(UNUserNotificationCenter);
  if (centre_class == Nil) return;
  UNUserNotificationCenter* centre = [centre_class currentNotificationCenter];
  ensure_delegate(centre);
  [centre requestAuthorizationWithOptions:kAuthorization
                        completionHandler:^(BOOL granted, NSError* error) {
                          (void)granted;
                          (void)error;
                        }];
}

namespace {

// A function of its own rather than the body of a lambda: a block copies the variables of
// its function, but inside a lambda that takes them by reference it would refer to the
// caller's, gone long before the answer comes.
void ask_then_post(std::string title, std::string body, std::string tag) {
  if (!has_bundle_identifier()) return;
  const std::string identifier = request_identifier(tag);
  Class centre_class = BRINDEL_RUNTIME_CLASS(UNUserNotificationCenter);
  if (centre_class == Nil) return;
  UNUserNotificationCenter* centre = [centre_class currentNotificationCenter];
  ensure_delegate(centre);
  // Authorisation is asked before every notification; the notification goes out only
  // from the answer, which owns copies of the texts.
  [centre requestAuthorizationWithOptions:kAuthorization
                        completionHandler:^(BOOL granted, NSError* error) {
                          (void)error;
                          if (!granted) return;
                          post(title, body, identifier);
                        }];
}

}  // namespace

void show_notification(std::string title, std::string body, std::string tag) noexcept {
  guarded([&] { ask_then_post(std::move(title), std::move(body), std::move(tag)); });
}

void will_present(id centre, id notification, PresentationHandler completion) noexcept {
  (void)centre;
  (void)notification;
  if (completion != nullptr) completion(kPresentation);
}

void did_receive(id centre, id response, ResponseHandler completion) noexcept {
  (void)centre;
  guarded([&] {
    if (Class app_class = BRINDEL_RUNTIME_CLASS(NSApplication); app_class != Nil) {
      // The centre calls from a thread of its choosing; AppKit may be used from the main
      // thread only. The click handler's window requests take the same queue after this,
      // so the application is in front before its window is brought forward.
      dispatch_async(dispatch_get_main_queue(), ^{
        [[app_class sharedApplication] activateIgnoringOtherApps:YES];
      });
    }
    UNNotificationResponse* clicked = response;
    NSString* identifier = [[[clicked notification] request] identifier];
    const char* text = identifier != nil ? [identifier UTF8String] : nullptr;
    if (text != nullptr) CLICK_HANDLER.dispatch(std::string(text));
  });
  // Always, and always last: the centre waits for it.
  if (completion != nullptr) completion();
}

}  // namespace brindel::notifications::macos

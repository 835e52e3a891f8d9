#include "platform/macos/notifications.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/notifications/click.hpp"
#include "platform/macos/objc_runtime.hpp"

namespace brindel::notifications::macos {
namespace {

using objc::UInteger;
using objc::sel;
using objc::send;
using objc::send_class;

using AuthorizationHandler = void (^)(BOOL granted, id error);
using AddRequestHandler = void (^)(id error);

constexpr UInteger kUtf8StringEncoding = 4;
constexpr const char* kWillPresent = "userNotificationCenter:willPresentNotification:withCompletionHandler:";
constexpr const char* kDidReceive = "userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:";
// Returns void; self, _cmd, then three objects, the last of them a block.
constexpr const char* kDelegateMethodTypes = "v@:@@@?";

// An NSString with exactly these bytes (a NUL inside is kept), owned by the caller; nil
// when the bytes are not UTF-8 or there is no NSString.
id make_string(const std::string& text) {
  Class string_class = objc_getClass("NSString");
  if (string_class == Nil) return nil;
  id blank = send_class(string_class, sel("alloc"));
  return send(blank, sel("initWithBytes:length:encoding:"), static_cast<const void*>(text.data()),
              static_cast<UInteger>(text.size()), kUtf8StringEncoding);
}

void release(id object) {
  if (object != nil) send<void>(object, sel("release"));
}

id current_centre(Class centre_class) {
  return send_class(centre_class, sel("currentNotificationCenter"));
}

// Runs in the authorisation completion handler, on whatever thread the centre chose.
void post(const std::string& title, const std::string& body, const std::string& identifier) noexcept {
  try {
    Class centre_class = objc_getClass("UNUserNotificationCenter");
    Class content_class = objc_getClass("UNMutableNotificationContent");
    Class request_class = objc_getClass("UNNotificationRequest");
    if (centre_class == Nil || content_class == Nil || request_class == Nil) return;
    id centre = current_centre(centre_class);

    id content = send_class(content_class, sel("new"));
    id title_text = make_string(title);
    id body_text = make_string(body);
    id identifier_text = make_string(identifier);
    // The system refuses nil for any of these; a page's text that is not UTF-8 posts nothing.
    if (content != nil && title_text != nil && body_text != nil && identifier_text != nil) {
      send<void>(content, sel("setTitle:"), title_text);
      send<void>(content, sel("setBody:"), body_text);
      if (Class sound_class = objc_getClass("UNNotificationSound"); sound_class != Nil) {
        send<void>(content, sel("setSound:"), send_class(sound_class, sel("defaultSound")));
      }
      id request = send_class(request_class, sel("requestWithIdentifier:content:trigger:"),
                              identifier_text, content, id{nil});
      AddRequestHandler ignore_delivery = ^(id error) {
        (void)error;
      };
      send<void>(centre, sel("addNotificationRequest:withCompletionHandler:"), request,
                 ignore_delivery);
    }
    release(identifier_text);
    release(body_text);
    release(title_text);
    release(content);
  } catch (...) {
  }
}

// The runtime passes the block as an object pointer; the parameter type says what it is.
void will_present_method(id self, SEL cmd, id centre, id notification, PresentationHandler completion) {
  (void)self;
  (void)cmd;
  will_present(centre, notification, completion);
}

void did_receive_method(id self, SEL cmd, id centre, id response, ResponseHandler completion) {
  (void)self;
  (void)cmd;
  did_receive(centre, response, completion);
}

[[noreturn]] void class_name_taken() {
  std::fprintf(stderr, "Unable to register the class %s: a class of that name already exists\n",
               kDelegateClassName);
  std::fflush(stderr);
  std::_Exit(101);
}

Class register_delegate_class() {
  Class superclass = objc_getClass("NSObject");
  if (superclass == Nil) return Nil;
  Class cls = objc_allocateClassPair(superclass, kDelegateClassName, 0);
  if (cls == Nil) class_name_taken();
  if (Protocol* protocol = objc_getProtocol("NSObject"); protocol != nullptr) {
    class_addProtocol(cls, protocol);
  }
  class_addMethod(cls, sel(kWillPresent), reinterpret_cast<IMP>(&will_present_method),
                  kDelegateMethodTypes);
  class_addMethod(cls, sel(kDidReceive), reinterpret_cast<IMP>(&did_receive_method),
                  kDelegateMethodTypes);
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
  Class bundle_class = objc_getClass("NSBundle");
  if (bundle_class == Nil) return false;
  id bundle = send_class(bundle_class, sel("mainBundle"));
  return bundle != nil && send(bundle, sel("bundleIdentifier")) != nil;
}

void ensure_delegate(id centre) noexcept {
  static std::once_flag installed;
  try {
    std::call_once(installed, [centre] {
      Class cls = delegate_class();
      if (cls == Nil) return;
      // Never released: the centre holds its delegate weakly.
      id delegate = send_class(cls, sel("new"));
      send<void>(centre, sel("setDelegate:"), delegate);
    });
  } catch (...) {
  }
}

void request_permission() noexcept {
  if (!has_bundle_identifier()) return;
  Class centre_class = objc_getClass("UNUserNotificationCenter");
  if (centre_class == Nil) return;
  id centre = current_centre(centre_class);
  ensure_delegate(centre);
  AuthorizationHandler ignore_answer = ^(BOOL granted, id error) {
    (void)granted;
    (void)error;
  };
  send<void>(centre, sel("requestAuthorizationWithOptions:completionHandler:"),
             UInteger{kAuthorizationOptions}, ignore_answer);
}

void show_notification(std::string title, std::string body, std::string tag) noexcept {
  try {
    if (!has_bundle_identifier()) return;
    const std::string identifier = request_identifier(tag);
    Class centre_class = objc_getClass("UNUserNotificationCenter");
    if (centre_class == Nil) return;
    id centre = current_centre(centre_class);
    ensure_delegate(centre);
    // Authorisation is asked before every notification; the notification goes out only
    // from the answer, which owns copies of the texts.
    AuthorizationHandler on_answer = ^(BOOL granted, id error) {
      (void)error;
      if (!granted) return;
      post(title, body, identifier);
    };
    send<void>(centre, sel("requestAuthorizationWithOptions:completionHandler:"),
               UInteger{kAuthorizationOptions}, on_answer);
  } catch (...) {
  }
}

void will_present(id centre, id notification, PresentationHandler completion) noexcept {
  (void)centre;
  (void)notification;
  if (completion != nullptr) completion(kPresentationOptions);
}

void did_receive(id centre, id response, ResponseHandler completion) noexcept {
  (void)centre;
  try {
    if (Class app_class = objc_getClass("NSApplication"); app_class != Nil) {
      id app = send_class(app_class, sel("sharedApplication"));
      send<void>(app, sel("activateIgnoringOtherApps:"), static_cast<BOOL>(YES));
    }
    id notification = response != nil ? send(response, sel("notification")) : nil;
    id request = notification != nil ? send(notification, sel("request")) : nil;
    id identifier = request != nil ? send(request, sel("identifier")) : nil;
    const char* text = identifier != nil ? send<const char*>(identifier, sel("UTF8String")) : nullptr;
    if (text != nullptr) CLICK_HANDLER.dispatch(std::string(text));
  } catch (...) {
  }
  // Always, and always last: the centre waits for it.
  if (completion != nullptr) completion();
}

}  // namespace brindel::notifications::macos

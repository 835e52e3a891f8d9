#pragma once
// The macOS notification centre service. Every system class is looked up by name through
// the object runtime, so a class the runtime does not know means "do nothing"; nothing
// here reports a failure to its caller. Objective-C++ only (blocks in the signatures).
#include <objc/objc.h>

#include <string>

#include "core/ports.hpp"

namespace brindel::notifications::macos {

inline constexpr const char* kDelegateClassName = "BrindelNotificationDelegate";
// Badge (1) | sound (2) | alert (4).
inline constexpr unsigned long kAuthorizationOptions = 7;
// Sound (2) | list (8) | banner (16): a notification arriving while the app is in front
// still shows, stays in the list and plays its sound.
inline constexpr unsigned long kPresentationOptions = 26;

using PresentationHandler = void (^)(unsigned long options);
using ResponseHandler = void (^)(void);

// True when the main bundle has a bundle identifier (the notification centre needs one).
[[nodiscard]] bool has_bundle_identifier() noexcept;

// Installs the delegate and asks for authorisation; the answer is not looked at.
void request_permission() noexcept;

// Asks for authorisation and, once granted, posts the notification under the request
// identifier derived from `tag`. Returns before the user or the system answers.
void show_notification(std::string title, std::string body, std::string tag) noexcept;

// Once per process: registers the delegate class (once), creates one instance that is
// never released and makes it the centre's delegate.
void ensure_delegate(id centre) noexcept;

// The delegate's two methods, called on whatever thread the centre chooses. did_receive hands
// the identifier to the click handler there and queues the application's activation on the
// main queue, where AppKit may be used.
void will_present(id centre, id notification, PresentationHandler completion) noexcept;
void did_receive(id centre, id response, ResponseHandler completion) noexcept;

// The service as the title-command bridge sees it.
class UserNotificationsNotifier final : public Notifier {
 public:
  void show_notification(std::string title, std::string body, std::string tag) override {
    macos::show_notification(std::move(title), std::move(body), std::move(tag));
  }
  void request_permission() override { macos::request_permission(); }
};

}  // namespace brindel::notifications::macos

// Must not compile: a notification request made with init, which UserNotifications marks
// unavailable (a request needs its identifier and content). The control build uses the
// factory method and must compile.
#include "platform/macos/sdk.hpp"

UNNotificationRequest* probe(Class request_class, UNNotificationContent* content) {
#ifdef BRINDEL_PROBE_CONTROL
  return [request_class requestWithIdentifier:@"t" content:content trigger:nil];
#else
  (void)request_class;
  (void)content;
  return [[UNNotificationRequest alloc] init];
#endif
}

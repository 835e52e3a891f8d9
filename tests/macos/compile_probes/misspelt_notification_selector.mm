// Must not compile: a notification centre method the framework does not have, sent as the
// notification service sends its messages (to a class looked up at run time). The control
// build spells it as UserNotifications does and must compile.
#include "platform/macos/sdk.hpp"

void probe(Class centre_class) {
  UNUserNotificationCenter* centre = [centre_class currentNotificationCenter];
#ifdef BRINDEL_PROBE_CONTROL
  [centre requestAuthorizationWithOptions:UNAuthorizationOptionAlert
#else
  [centre requestAuthorisationWithOptions:UNAuthorizationOptionAlert
#endif
                        completionHandler:^(BOOL granted, NSError* error) {
                          (void)granted;
                          (void)error;
                        }];
}

// Must not compile: the application's event monitor (the presses and the shell's keys)
// installed through a method NSEvent does not have. The control build spells it as AppKit
// does and must compile.
#include "platform/macos/sdk.hpp"

id probe() {
#ifdef BRINDEL_PROBE_CONTROL
  return [NSEvent addLocalMonitorForEventsMatchingMask:NSEventMaskKeyDown
#else
  return [NSEvent addLocalMonitorForEventMatchingMask:NSEventMaskKeyDown
#endif
                                              handler:^NSEvent*(NSEvent* event) {
                                                return event;
                                              }];
}

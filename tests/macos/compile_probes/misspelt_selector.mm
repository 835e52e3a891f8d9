// Must not compile: a selector that AppKit does not have. The control build leaves the
// mistake out and must compile, so the failure is seen to come from this line alone.
#include "platform/macos/sdk.hpp"

void probe() {
#ifdef BRINDEL_PROBE_CONTROL
  [NSApp requestUserAttention:NSInformationalRequest];
#else
  [NSApp requestUserAtention:NSInformationalRequest];
#endif
}

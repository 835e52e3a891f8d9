// Must not compile: a call to an AppKit method that macOS 14 introduced, made without asking
// whether the system has it; the backend runs on macOS 12, where the message would raise.
// The control build asks first, as a Mac build must, and must compile.
#include "platform/macos/sdk.hpp"

void probe() {
#ifdef BRINDEL_PROBE_CONTROL
  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
    [NSApp activateIgnoringOtherApps:YES];
  }
#else
  [NSApp activate];
#endif
}

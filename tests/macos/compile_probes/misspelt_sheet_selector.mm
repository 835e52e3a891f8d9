// Must not compile: an alert shown as a sheet through a method NSAlert does not have. The
// control build spells it as AppKit does and must compile.
#include "platform/macos/sdk.hpp"

void probe(NSAlert* alert, NSWindow* window) {
#ifdef BRINDEL_PROBE_CONTROL
  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
#else
  [alert beginSheetModalForWindow:window
               completionHandlr:^(NSModalResponse response) {
#endif
                  (void)response;
                }];
}

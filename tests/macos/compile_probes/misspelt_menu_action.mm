// Must not compile: a menu item whose action no class declares, so nothing in the responder
// chain would answer it and the item would stay dead. The control build names AppKit's
// action and must compile.
#include "platform/macos/sdk.hpp"

void probe(NSMenu* menu) {
#ifdef BRINDEL_PROBE_CONTROL
  [menu addItemWithTitle:@"Hide Others" action:@selector(hideOtherApplications:) keyEquivalent:@"h"];
#else
  [menu addItemWithTitle:@"Hide Others" action:@selector(hideOtherAplications:) keyEquivalent:@"h"];
#endif
}

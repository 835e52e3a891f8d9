// Must not compile: a number where the dock tile takes its badge label as a string. The
// control build passes the right type and must compile.
#include "platform/macos/sdk.hpp"

void probe(long count) {
#ifdef BRINDEL_PROBE_CONTROL
  [[NSApp dockTile] setBadgeLabel:[NSString stringWithFormat:@"%ld", count]];
#else
  [[NSApp dockTile] setBadgeLabel:count];
#endif
}

// Must not compile: a method GNUstep adds to NSString and Apple's Foundation does not have.
// The control build uses Foundation's own and must compile.
#include "platform/macos/sdk.hpp"

NSString* probe(NSString* name) {
#ifdef BRINDEL_PROBE_CONTROL
  return [name stringByDeletingPathExtension];
#else
  return [name stringByDeletingSuffix:@".txt"];
#endif
}

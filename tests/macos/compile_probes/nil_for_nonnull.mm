// Must not compile: nil where WebKit's header says the argument is never nil (a user script
// needs its source). The control build passes a string and must compile.
#include "platform/macos/sdk.hpp"

WKUserScript* probe() {
  WKUserScript* blank = [WKUserScript alloc];
#ifdef BRINDEL_PROBE_CONTROL
  return [blank initWithSource:@""
#else
  return [blank initWithSource:nil
#endif
                 injectionTime:WKUserScriptInjectionTimeAtDocumentStart
              forMainFrameOnly:YES];
}

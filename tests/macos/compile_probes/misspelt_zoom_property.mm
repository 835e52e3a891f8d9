// Must not compile: the page's zoom set through a property WKWebView does not have. The
// control build names WebKit's property and must compile.
#include "platform/macos/sdk.hpp"

void probe(WKWebView* view) {
#ifdef BRINDEL_PROBE_CONTROL
  [view setPageZoom:1.25];
#else
  [view setPageZom:1.25];
#endif
}

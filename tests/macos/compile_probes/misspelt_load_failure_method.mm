// Must fail the delegate check: a failed load reported to a method WebKit does not call
// would leave an unreachable chat blank for good. The control build spells it as
// WKNavigationDelegate does.
#include "platform/macos/sdk.hpp"

@interface BrindelProbeDelegate : NSObject <WKNavigationDelegate>
@end

@implementation BrindelProbeDelegate
- (void)webView:(WKWebView*)webView
#ifdef BRINDEL_PROBE_CONTROL
    didFailProvisionalNavigation:(WKNavigation*)navigation
#else
    didFailProvisionalNavigaton:(WKNavigation*)navigation
#endif
                       withError:(NSError*)error {
  (void)webView;
  (void)navigation;
  (void)error;
}
@end

// Must fail the delegate check: the end of the page's process reported to a method WebKit
// does not call would leave the window blank. The control build spells it as
// WKNavigationDelegate does.
#include "platform/macos/sdk.hpp"

@interface BrindelProbeDelegate : NSObject <WKNavigationDelegate>
@end

@implementation BrindelProbeDelegate
#ifdef BRINDEL_PROBE_CONTROL
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
#else
- (void)webViewWebContentProcessDidTerminated:(WKWebView*)webView {
#endif
  (void)webView;
}
@end

// Must fail the delegate check: an optional delegate method with a misspelt name compiles,
// and WebKit would never call it. The control build spells it as the protocol does.
#include "platform/macos/sdk.hpp"

@interface BrindelProbeDelegate : NSObject <WKNavigationDelegate>
@end

@implementation BrindelProbeDelegate
- (void)webView:(WKWebView*)webView
#ifdef BRINDEL_PROBE_CONTROL
    decidePolicyForNavigationResponse:(WKNavigationResponse*)response
#else
    decidePolicyForNavigationRespnse:(WKNavigationResponse*)response
#endif
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  (void)webView;
  (void)response;
  decisionHandler(WKNavigationResponsePolicyAllow);
}
@end

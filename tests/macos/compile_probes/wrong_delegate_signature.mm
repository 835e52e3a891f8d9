// Must not compile: a delegate method whose decision handler takes the wrong type, which
// WebKit would call with a value the method does not expect. The control build has the
// declared signature and must compile.
#include "platform/macos/sdk.hpp"

@interface BrindelProbeDelegate : NSObject <WKNavigationDelegate>
@end

@implementation BrindelProbeDelegate
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
#ifdef BRINDEL_PROBE_CONTROL
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  decisionHandler(WKNavigationActionPolicyCancel);
#else
                    decisionHandler:(void (^)(BOOL))decisionHandler {
  decisionHandler(NO);
#endif
  (void)webView;
  (void)action;
}
@end

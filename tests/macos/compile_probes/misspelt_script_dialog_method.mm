// Must fail the delegate check: a script dialog panel with a misspelt name compiles, WebKit
// never calls it, and the page's confirm() would answer false without a word. The control
// build spells it as WKUIDelegate does.
#include "platform/macos/sdk.hpp"

@interface BrindelProbeDelegate : NSObject <WKUIDelegate>
@end

@implementation BrindelProbeDelegate
- (void)webView:(WKWebView*)webView
#ifdef BRINDEL_PROBE_CONTROL
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
#else
    runJavaScriptConfirmPanelWithMesage:(NSString*)message
#endif
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  (void)webView;
  (void)message;
  (void)frame;
  completionHandler(NO);
}
@end

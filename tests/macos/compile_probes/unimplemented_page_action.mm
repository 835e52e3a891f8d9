// Must not compile: the View menu sends its page commands down the responder chain, and a
// delegate that adopts them but misspells one would leave that menu item dead. The control
// build implements every one.
#include "platform/macos/page_actions.hpp"
#include "platform/macos/sdk.hpp"

@interface BrindelProbeDelegate : NSObject <BrindelPageActions>
@end

@implementation BrindelProbeDelegate
#ifdef BRINDEL_PROBE_CONTROL
- (void)reloadPage:(id)sender {
#else
- (void)relaodPage:(id)sender {
#endif
  (void)sender;
}
- (void)zoomIn:(id)sender {
  (void)sender;
}
- (void)zoomOut:(id)sender {
  (void)sender;
}
- (void)resetZoom:(id)sender {
  (void)sender;
}
@end

#pragma once
// The View menu's page commands, sent down the responder chain to the main window's
// delegate. A protocol, so that the menu's selectors are declared and the class that adopts
// it must implement every one (a misspelt implementation does not compile). Objective-C++
// only.
#import <Foundation/Foundation.h>

@protocol BrindelPageActions <NSObject>
- (void)reloadPage:(nullable id)sender;
- (void)zoomIn:(nullable id)sender;
- (void)zoomOut:(nullable id)sender;
- (void)resetZoom:(nullable id)sender;
@end

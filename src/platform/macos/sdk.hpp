#pragma once
// The system frameworks the backend is written against. On a Mac these are the SDK's; the
// compile check on Linux finds GNUstep's AppKit and Foundation here, and the project's
// declaration headers (tests/macos/sdk_decls) for what GNUstep lacks.
#import <Cocoa/Cocoa.h>
#import <Network/Network.h>
#import <UserNotifications/UserNotifications.h>
#import <WebKit/WebKit.h>
#include <dispatch/dispatch.h>

#if defined(GNUSTEP)
#import "appkit_additions.h"
#endif

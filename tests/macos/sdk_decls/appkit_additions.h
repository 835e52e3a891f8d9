// AppKit and Foundation names of the macOS 12 SDK that GNUstep's headers lack, declared as
// Apple documents them, for compiling the backend without the SDK. Declarations only.
#pragma once
#import <AppKit/AppKit.h>

enum : NSUInteger {
  NSEventModifierFlagShift = 1UL << 17,
  NSEventModifierFlagControl = 1UL << 18,
  NSEventModifierFlagOption = 1UL << 19,
  NSEventModifierFlagCommand = 1UL << 20,
};

@interface NSApplication (BrindelSdkDeclarations)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)setHelpMenu:(NSMenu*)helpMenu;
@property(readonly, strong) NSDockTile* dockTile;
@end

@interface NSWindow (BrindelSdkDeclarations)
- (void)toggleFullScreen:(id)sender;
@end

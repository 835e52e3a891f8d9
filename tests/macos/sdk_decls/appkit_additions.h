// AppKit names of the macOS 12 SDK that GNUstep's headers lack, declared as the SDK's
// AppKit headers declare them (file named above each), for compiling the backend without
// the SDK. Everything else the backend takes from AppKit is checked against GNUstep's
// declarations, which carry no nullability or availability. Declarations only.
#pragma once
#import <AppKit/AppKit.h>

#import "foundation_additions.h"

NS_ASSUME_NONNULL_BEGIN

// NSEvent.h (macOS 10.12). GNUstep already has the NSEventModifierFlags type (NSUInteger),
// which in C++ is what NS_OPTIONS makes of Apple's.
enum : NSUInteger {
  NSEventModifierFlagCapsLock = 1UL << 16,
  NSEventModifierFlagShift = 1UL << 17,
  NSEventModifierFlagControl = 1UL << 18,
  NSEventModifierFlagOption = 1UL << 19,
  NSEventModifierFlagCommand = 1UL << 20,
  NSEventModifierFlagNumericPad = 1UL << 21,
  NSEventModifierFlagHelp = 1UL << 22,
  NSEventModifierFlagFunction = 1UL << 23,
  NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL,
};

// NSEvent.h (macOS 10.12): the names of the event types and masks. GNUstep has the older
// names (NSKeyDown, NSKeyDownMask) with the same values.
enum : NSUInteger {
  NSEventTypeLeftMouseDown = 1,
  NSEventTypeRightMouseDown = 3,
  NSEventTypeKeyDown = 10,
  NSEventTypeOtherMouseDown = 25,
};
enum : unsigned long long {
  NSEventMaskLeftMouseDown = 1ULL << NSEventTypeLeftMouseDown,
  NSEventMaskRightMouseDown = 1ULL << NSEventTypeRightMouseDown,
  NSEventMaskKeyDown = 1ULL << NSEventTypeKeyDown,
  NSEventMaskOtherMouseDown = 1ULL << NSEventTypeOtherMouseDown,
};

// NSEvent.h
@interface NSEvent (BrindelSdkDeclarations)
+ (nullable id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                            handler:(NSEvent* _Nullable (^)(NSEvent* event))block
    API_AVAILABLE(macos(10.6));
+ (void)removeMonitor:(id)eventMonitor API_AVAILABLE(macos(10.6));
@end

// NSAlert.h
@interface NSAlert (BrindelSdkDeclarations)
@property (nullable, strong) NSView* accessoryView API_AVAILABLE(macos(10.5));
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^_Nullable)(NSModalResponse returnCode))handler
    API_AVAILABLE(macos(10.9));
@end

// NSTextField.h
@interface NSTextField (BrindelSdkDeclarations)
+ (instancetype)labelWithString:(NSString*)stringValue API_AVAILABLE(macos(10.12));
@end

// NSButton.h
@interface NSButton (BrindelSdkDeclarations)
+ (instancetype)buttonWithTitle:(NSString*)title target:(nullable id)target action:(nullable SEL)action
    API_AVAILABLE(macos(10.12));
@end

// NSApplication.h
@interface NSApplication (BrindelSdkDeclarations)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy API_AVAILABLE(macos(10.6));
@property (nullable, strong) NSMenu* helpMenu API_AVAILABLE(macos(10.6));
@property (readonly, strong) NSDockTile* dockTile API_AVAILABLE(macos(10.5));
// The replacement of activateIgnoringOtherApps: (which macOS 14 deprecates). Declared so
// that a call of it without an @available check fails the check: the backend runs on 12.
- (void)activate API_AVAILABLE(macos(14.0));
@end

// NSWindow.h
@interface NSWindow (BrindelSdkDeclarations)
- (void)toggleFullScreen:(nullable id)sender API_AVAILABLE(macos(10.7));
- (void)endSheet:(NSWindow*)sheetWindow returnCode:(NSModalResponse)returnCode API_AVAILABLE(macos(10.9));
@end

NS_ASSUME_NONNULL_END

// GNUstep's Foundation, made to say what the macOS SDK's says where the backend depends on
// it, for compiling the backend without the SDK. Declarations only.
#pragma once
#import <Foundation/Foundation.h>

#include "os/availability.h"

// Apple's NSObjCRuntime.h makes an initialiser marked NS_UNAVAILABLE a compile error;
// GNUstep defines the macro empty, which would let the check accept a call a Mac rejects.
#undef NS_UNAVAILABLE
#define NS_UNAVAILABLE __attribute__((unavailable))

// On a Mac NSRect is CoreGraphics' CGRect (NSGeometry.h: typedef CGRect NSRect), so the two
// names are one type; GNUstep has only NSRect.
typedef NSRect CGRect;

// NSURLSession.h (macOS 10.9), which this GNUstep build leaves out; the web view's
// authentication callbacks take it.
typedef NS_ENUM(NSInteger, NSURLSessionAuthChallengeDisposition) {
  NSURLSessionAuthChallengeUseCredential = 0,
  NSURLSessionAuthChallengePerformDefaultHandling = 1,
  NSURLSessionAuthChallengeCancelAuthenticationChallenge = 2,
  NSURLSessionAuthChallengeRejectProtectionSpace = 3,
} API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0));

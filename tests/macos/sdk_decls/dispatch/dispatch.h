// The libdispatch calls the macOS backend makes, declared as the macOS SDK's <dispatch/*.h>
// and <os/object.h> declare them for Objective-C (libdispatch is open source:
// apple-oss-distributions/libdispatch, dispatch/queue.h, dispatch/time.h, dispatch/object.h,
// os/object.h), for compiling the backend without the SDK. In Objective-C a queue is an object type
// (NSObject<OS_dispatch_queue>*), the main queue is a subclass of a serial queue, and
// dispatch_get_main_queue() is an inline function that hands out the address of the one
// _dispatch_main_q. Declarations only.
#pragma once
#include <stdint.h>

#include "os/availability.h"

#ifdef __OBJC__
#import <Foundation/NSObject.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __OBJC__
// os/object.h: OS_OBJECT_DECL_CLASS(dispatch_object), then DISPATCH_DECL(dispatch_queue) and
// DISPATCH_DECL_SUBCLASS for the serial and the main queue.
@protocol OS_dispatch_object <NSObject>
@end
typedef NSObject<OS_dispatch_object>* dispatch_object_t;
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
@protocol OS_dispatch_queue_serial <OS_dispatch_queue>
@end
typedef NSObject<OS_dispatch_queue_serial>* dispatch_queue_serial_t;
@protocol OS_dispatch_queue_main <OS_dispatch_queue_serial>
@end
typedef NSObject<OS_dispatch_queue_main>* dispatch_queue_main_t;
#else
typedef struct dispatch_queue_s* dispatch_queue_t;
typedef struct dispatch_queue_s* dispatch_queue_main_t;
#endif

// dispatch/object.h
typedef void (^dispatch_block_t)(void);

// dispatch/time.h
typedef uint64_t dispatch_time_t;
#define NSEC_PER_MSEC 1000000ull
#define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_FOREVER (~0ull)

API_AVAILABLE(macos(10.6), ios(4.0))
__attribute__((__warn_unused_result__)) __attribute__((__nothrow__))
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);

// dispatch/queue.h
API_AVAILABLE(macos(10.6), ios(4.0))
__attribute__((__nonnull__)) __attribute__((__nothrow__))
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);

API_AVAILABLE(macos(10.6), ios(4.0))
__attribute__((__nonnull__(2))) __attribute__((__nonnull__(3))) __attribute__((__nothrow__))
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);

API_AVAILABLE(macos(10.6), ios(4.0))
extern struct dispatch_queue_s _dispatch_main_q;

static inline __attribute__((__always_inline__)) __attribute__((__const__)) __attribute__((__nothrow__))
dispatch_queue_main_t dispatch_get_main_queue(void) {
  return (dispatch_queue_main_t)&_dispatch_main_q;
}

#ifdef __cplusplus
}
#endif

// The Network framework calls the macOS backend makes, declared as the macOS SDK's
// <Network/nw_object.h>, <Network/path.h> and <Network/path_monitor.h> declare them for
// Objective-C, for compiling the backend without the SDK. In Objective-C every nw_ type is
// an object type (NW_OBJECT_DECL is os/object.h's OS_OBJECT_DECL: NSObject<OS_nw_...>*),
// released with -release without ARC; the headers assume non-null. Declarations only.
#pragma once
#include <stdbool.h>

#include "dispatch/dispatch.h"
#include "os/availability.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma clang assume_nonnull begin

// nw_object.h: NW_RETURNS_RETAINED is OS_OBJECT_RETURNS_RETAINED.
#define NW_RETURNS_RETAINED __attribute__((__ns_returns_retained__))

// path.h
@protocol OS_nw_path <NSObject>
@end
typedef NSObject<OS_nw_path>* nw_path_t;

typedef enum {
  nw_path_status_invalid = 0,
  nw_path_status_satisfied = 1,
  nw_path_status_unsatisfied = 2,
  nw_path_status_satisfiable = 3,
} nw_path_status_t;

API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0))
nw_path_status_t nw_path_get_status(nw_path_t path);

// path_monitor.h
@protocol OS_nw_path_monitor <NSObject>
@end
typedef NSObject<OS_nw_path_monitor>* nw_path_monitor_t;

API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0))
NW_RETURNS_RETAINED nw_path_monitor_t nw_path_monitor_create(void);

typedef void (^nw_path_monitor_update_handler_t)(nw_path_t path);

API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0))
void nw_path_monitor_set_update_handler(nw_path_monitor_t monitor,
                                        nw_path_monitor_update_handler_t update_handler);

API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0))
void nw_path_monitor_set_queue(nw_path_monitor_t monitor, dispatch_queue_t queue);

API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0))
void nw_path_monitor_start(nw_path_monitor_t monitor);

API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0))
void nw_path_monitor_cancel(nw_path_monitor_t monitor);

#pragma clang assume_nonnull end

#ifdef __cplusplus
}
#endif

// Declarations of the libdispatch calls the macOS backend uses (macOS 12 SDK), for
// compiling it without the SDK. Declarations only.
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
typedef void (^dispatch_block_t)(void);
typedef struct dispatch_queue_s* dispatch_queue_t;
dispatch_queue_t dispatch_get_main_queue(void);
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
#ifdef __cplusplus
}
#endif

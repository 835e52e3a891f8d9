// The UserNotifications API the macOS backend uses, declared as the macOS SDK's
// UserNotifications.framework headers declare it (file named above each part), for compiling
// the backend without the SDK: the same types, nullability (the headers assume non-null),
// property attributes (NS_NONATOMIC_IOSONLY is empty on macOS, so these properties are
// atomic), unavailable initialisers and availability. The macOS 12.3 SDK's
// UNUserNotificationCenter.h was read line by line; the others are the 11.x SDK's, whose
// declarations used here are the same in 12. The delegate protocol is whole (its macOS
// methods), so an implementation is checked against everything it offers. Declarations only.
#pragma once
#import "foundation_additions.h"

NS_ASSUME_NONNULL_BEGIN

@class UNNotification;
@class UNNotificationContent;
@class UNNotificationRequest;
@class UNNotificationResponse;
@class UNNotificationSound;
@class UNNotificationTrigger;
@protocol UNUserNotificationCenterDelegate;

// UNUserNotificationCenter.h
typedef NS_OPTIONS(NSUInteger, UNAuthorizationOptions) {
  UNAuthorizationOptionBadge = (1 << 0),
  UNAuthorizationOptionSound = (1 << 1),
  UNAuthorizationOptionAlert = (1 << 2),
  UNAuthorizationOptionCarPlay = (1 << 3),
  UNAuthorizationOptionCriticalAlert API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0)) = (1 << 4),
  UNAuthorizationOptionProvidesAppNotificationSettings API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0)) = (1 << 5),
  UNAuthorizationOptionProvisional API_AVAILABLE(macos(10.14), ios(12.0), watchos(5.0), tvos(12.0)) = (1 << 6),
  // Announcement (1 << 7) is unavailable on macOS and TimeSensitive (1 << 8) was withdrawn
  // in 12.0: both left out.
} API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0));

API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0))
@interface UNUserNotificationCenter : NSObject
@property (nullable, weak) id<UNUserNotificationCenterDelegate> delegate;
+ (UNUserNotificationCenter*)currentNotificationCenter;
- (instancetype)init NS_UNAVAILABLE;
- (void)requestAuthorizationWithOptions:(UNAuthorizationOptions)options
                      completionHandler:(void (^)(BOOL granted, NSError* _Nullable error))completionHandler;
- (void)addNotificationRequest:(UNNotificationRequest*)request
         withCompletionHandler:(nullable void (^)(NSError* _Nullable error))completionHandler;
@end

// UNUserNotificationCenter.h. UNNotificationPresentationOptionAlert (4, deprecated since
// macOS 11) is left out on purpose: List | Banner replaces it.
typedef NS_OPTIONS(NSUInteger, UNNotificationPresentationOptions) {
  UNNotificationPresentationOptionBadge = (1 << 0),
  UNNotificationPresentationOptionSound = (1 << 1),
  UNNotificationPresentationOptionList API_AVAILABLE(macos(11.0), ios(14.0), watchos(7.0), tvos(14.0)) = (1 << 3),
  UNNotificationPresentationOptionBanner API_AVAILABLE(macos(11.0), ios(14.0), watchos(7.0), tvos(14.0)) = (1 << 4),
} API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0));

API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0))
@protocol UNUserNotificationCenterDelegate <NSObject>
@optional
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions options))completionHandler
    API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0));
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    didReceiveNotificationResponse:(UNNotificationResponse*)response
             withCompletionHandler:(void (^)(void))completionHandler
    API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0)) API_UNAVAILABLE(tvos);
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    openSettingsForNotification:(nullable UNNotification*)notification
    API_AVAILABLE(macos(10.14), ios(12.0)) API_UNAVAILABLE(watchos, tvos);
@end

// UNNotificationContent.h
API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0))
@interface UNNotificationContent : NSObject <NSCopying, NSMutableCopying, NSSecureCoding>
@property (readonly, copy) NSString* body API_UNAVAILABLE(tvos);
@property (readonly, copy, nullable) UNNotificationSound* sound API_UNAVAILABLE(tvos);
@property (readonly, copy) NSString* title API_UNAVAILABLE(tvos);
@end

API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0))
@interface UNMutableNotificationContent : UNNotificationContent
@property (copy) NSString* body API_UNAVAILABLE(tvos);
@property (copy, nullable) UNNotificationSound* sound API_UNAVAILABLE(tvos);
@property (copy) NSString* title API_UNAVAILABLE(tvos);
@end

// UNNotificationSound.h
API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0)) API_UNAVAILABLE(tvos)
@interface UNNotificationSound : NSObject <NSCopying, NSSecureCoding>
@property (class, copy, readonly) UNNotificationSound* defaultSound;
- (instancetype)init NS_UNAVAILABLE;
@end

// UNNotificationRequest.h
API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0))
@interface UNNotificationRequest : NSObject <NSCopying, NSSecureCoding>
@property (readonly, copy) NSString* identifier;
@property (readonly, copy) UNNotificationContent* content;
@property (readonly, copy, nullable) UNNotificationTrigger* trigger;
+ (instancetype)requestWithIdentifier:(NSString*)identifier
                              content:(UNNotificationContent*)content
                              trigger:(nullable UNNotificationTrigger*)trigger;
- (instancetype)init NS_UNAVAILABLE;
@end

// UNNotification.h
API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0), tvos(10.0))
@interface UNNotification : NSObject <NSCopying, NSSecureCoding>
@property (readonly, copy) NSDate* date;
@property (readonly, copy) UNNotificationRequest* request;
- (instancetype)init NS_UNAVAILABLE;
@end

// UNNotificationResponse.h
API_AVAILABLE(macos(10.14), ios(10.0), watchos(3.0)) API_UNAVAILABLE(tvos)
@interface UNNotificationResponse : NSObject <NSCopying, NSSecureCoding>
@property (readonly, copy) UNNotification* notification;
@property (readonly, copy) NSString* actionIdentifier;
- (instancetype)init NS_UNAVAILABLE;
@end

NS_ASSUME_NONNULL_END

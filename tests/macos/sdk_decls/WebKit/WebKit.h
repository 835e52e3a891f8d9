// The WebKit API the macOS backend uses, declared as WebKit's public Cocoa headers declare
// it (the WebKit repository, Source/WebKit/UIProcess/API/Cocoa/, file named above each
// part), for compiling the backend without the macOS SDK: the same types, nullability (the
// headers assume non-null), copy/strong/weak, unavailable initialisers and availability.
// WebKit spells availability WK_API_AVAILABLE / WK_CLASS_AVAILABLE, which are API_AVAILABLE
// on a Mac; where the source still says "TBA" the version is the one the API shipped in
// (macOS 12.0, per Apple's WebKit documentation). The three delegate protocols are whole
// (every method macOS 12 offers), so a delegate method is checked against all a protocol
// has. Declarations only.
#pragma once
#import "appkit_additions.h"
#import "foundation_additions.h"

// From here to the matching end, a pointer without an annotation counts as non-null. Where
// nullable appears, the caller has to handle nil.
NS_ASSUME_NONNULL_BEGIN

@class WKBackForwardListItem;
@class WKDownload;
@class WKFrameInfo;
// Stays a forward declaration in this header, like WKOpenPanelParameters and WKWebpagePreferences:
// a delegate can take and pass on such pointers, but the compiler knows none of their methods.
// Using one needs its interface declared first.
@class WKNavigation;
@class WKNavigationAction;
@class WKNavigationResponse;
@class WKOpenPanelParameters;
@class WKSecurityOrigin;
@class WKUserContentController;
@class WKWebView;
@class WKWebViewConfiguration;
@class WKWebpagePreferences;
@class WKWindowFeatures;
@protocol WKDownloadDelegate;
@protocol WKNavigationDelegate;
@protocol WKUIDelegate;

// WKUserScript.h
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  // Start runs a script before the page's own content is loaded, End once the document is parsed.
  // Code that must be in place before the page's scripts run needs Start.
  WKUserScriptInjectionTimeAtDocumentStart,
  WKUserScriptInjectionTimeAtDocumentEnd
} API_AVAILABLE(macos(10.10), ios(8.0));

// Immutable once made: its values come in through the initialiser and the properties are
// read-only. The controller below has no call to remove a single script, so changing one means
// removeAllUserScripts and adding the others again.
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKUserScript : NSObject <NSCopying>
@property (nonatomic, readonly, copy) NSString* source;
@property (nonatomic, readonly) WKUserScriptInjectionTime injectionTime;
// NO injects the script into subframes as well, including those of other origins.
@property (nonatomic, readonly, getter=isForMainFrameOnly) BOOL forMainFrameOnly;
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;
@end

// WKUserContentController.h
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKUserContentController : NSObject <NSSecureCoding>
@property (nonatomic, readonly, copy) NSArray<WKUserScript*>* userScripts;
- (void)addUserScript:(WKUserScript*)userScript;
- (void)removeAllUserScripts;
@end

// WKWebViewConfiguration.h
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKWebViewConfiguration : NSObject <NSSecureCoding, NSCopying>
@property (nonatomic, strong) WKUserContentController* userContentController;
@end

// WKSecurityOrigin.h
API_AVAILABLE(macos(10.11), ios(9.0))
@interface WKSecurityOrigin : NSObject
- (instancetype)init NS_UNAVAILABLE;
// The scheme alone, such as https, without colon or slashes. Together with host and port it forms
// the origin, so comparing hosts alone would treat different origins as equal.
@property (nonatomic, readonly, copy) NSString* protocol;
@property (nonatomic, readonly, copy) NSString* host;
// Zero when the origin uses its scheme's default port: https on 443 gives 0, on 8443 gives 8443.
// Text built from an origin must leave out a zero port to match the usual spelling.
@property (nonatomic, readonly) NSInteger port;
@end

// WKFrameInfo.h
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKFrameInfo : NSObject <NSCopying>
@property (nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;
@property (nonatomic, readonly, copy) NSURLRequest* request;
@property (nonatomic, readonly) WKSecurityOrigin* securityOrigin API_AVAILABLE(macos(10.11), ios(9.0));
// Weak, so it can read nil once the web view is gone, although it isn't marked nullable.
@property (nonatomic, readonly, weak) WKWebView* webView API_AVAILABLE(macos(10.13), ios(11.0));
@end

// WKNavigationAction.h
typedef NS_ENUM(NSInteger, WKNavigationType) {
  // Counts up from 0 to 4 for the first five, while Other is -1, so the value can't serve directly
  // as an array index. A zeroed variable reads as a link click.
  WKNavigationTypeLinkActivated,
  WKNavigationTypeFormSubmitted,
  WKNavigationTypeBackForward,
  WKNavigationTypeReload,
  WKNavigationTypeFormResubmitted,
  WKNavigationTypeOther = -1,
} API_AVAILABLE(macos(10.10), ios(8.0));

API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKNavigationAction : NSObject
@property (nonatomic, readonly, copy) WKFrameInfo* sourceFrame;
// Nil when the navigation asks for a new window, as a link with target=_blank does. Messaging nil
// gives NO, so targetFrame.mainFrame alone can't tell a new window from a subframe; test for nil
// first.
@property (nullable, nonatomic, readonly, copy) WKFrameInfo* targetFrame;
// Navigations started by a script, such as setting location, typically come as Other, so this
// doesn't prove whether the user acted.
@property (nonatomic, readonly) WKNavigationType navigationType;
@property (nonatomic, readonly, copy) NSURLRequest* request;
// YES for a link with the download attribute, for example. Reading it needs an availability check
// when the deployment target is below macOS 11.3.
@property (nonatomic, readonly) BOOL shouldPerformDownload API_AVAILABLE(macos(11.3), ios(14.5));
// A bit set: test a key with a mask, since other modifiers such as caps lock may be set too.
@property (nonatomic, readonly) NSEventModifierFlags modifierFlags;
@property (nonatomic, readonly) NSInteger buttonNumber;
@end

// WKNavigationResponse.h
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKNavigationResponse : NSObject
@property (nonatomic, readonly, getter=isForMainFrame) BOOL forMainFrame;
// An NSHTTPURLResponse only for HTTP loads; check the class before reading a status code or
// headers.
@property (nonatomic, readonly, copy) NSURLResponse* response;
// NO means the web view can't display the content, which is the usual reason to answer with the
// download policy.
@property (nonatomic, readonly) BOOL canShowMIMEType;
@end

// WKWindowFeatures.h
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKWindowFeatures : NSObject
@property (nullable, nonatomic, readonly) NSNumber* width;
@property (nullable, nonatomic, readonly) NSNumber* height;
@end

// WKNavigationDelegate.h
typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  // Cancel is 0, Allow 1 and Download 2, so a zeroed policy refuses the navigation. Download can
  // be answered from macOS 11.3 on.
  WKNavigationActionPolicyCancel,
  WKNavigationActionPolicyAllow,
  WKNavigationActionPolicyDownload API_AVAILABLE(macos(11.3), ios(14.5)),
} API_AVAILABLE(macos(10.10), ios(8.0));

typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
  // Same order and numbers as the action policy, but a type of its own, since it is decided later,
  // when the response headers are known.
  WKNavigationResponsePolicyCancel,
  WKNavigationResponsePolicyAllow,
  WKNavigationResponsePolicyDownload API_AVAILABLE(macos(11.3), ios(14.5)),
} API_AVAILABLE(macos(10.10), ios(8.0));

// With everything optional, a misspelt method compiles and is simply not called. A decision
// handler must be called exactly once, now or later; WebKit raises an exception if it is dropped.
// If both action policy methods exist, the one with preferences is used. A load that fails before
// didCommitNavigation reports didFailProvisionalNavigation, and one that fails after it
// didFailNavigation, so error handling needs both.
@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                        preferences:(WKWebpagePreferences*)preferences
                    decisionHandler:(void (^)(WKNavigationActionPolicy, WKWebpagePreferences*))decisionHandler
    API_AVAILABLE(macos(10.15), ios(13.0));
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView
    didReceiveServerRedirectForProvisionalNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(null_unspecified WKNavigation*)navigation
                       withError:(NSError*)error;
- (void)webView:(WKWebView*)webView didCommitNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didFinishNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView
    didFailNavigation:(null_unspecified WKNavigation*)navigation
            withError:(NSError*)error;
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition disposition,
                                                NSURLCredential* _Nullable credential))completionHandler;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView API_AVAILABLE(macos(10.11), ios(9.0));
- (void)webView:(WKWebView*)webView
    authenticationChallenge:(NSURLAuthenticationChallenge*)challenge
   shouldAllowDeprecatedTLS:(void (^)(BOOL))decisionHandler API_AVAILABLE(macos(11.0), ios(14.0));
- (void)webView:(WKWebView*)webView
     navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3), ios(14.5));
- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3), ios(14.5));
@end

// WKUIDelegate.h (the methods of macOS; the iOS-only ones are left out, so implementing one
// here is reported: macOS never calls it)
typedef NS_ENUM(NSInteger, WKPermissionDecision) {
  // Prompt is 0, so a zeroed decision asks the user; refusing has to be said with Deny.
  WKPermissionDecisionPrompt,
  WKPermissionDecisionGrant,
  WKPermissionDecisionDeny,
} API_AVAILABLE(macos(12.0), ios(15.0));

typedef NS_ENUM(NSInteger, WKMediaCaptureType) {
  // Plain numbers, not bits: camera 0, microphone 1, both 2. Compare for equality, because 2 & 1
  // is 0 and a mask test would miss the microphone in a combined request.
  WKMediaCaptureTypeCamera,
  WKMediaCaptureTypeMicrophone,
  WKMediaCaptureTypeCameraAndMicrophone,
} API_AVAILABLE(macos(12.0), ios(15.0));

// The page's script waits in alert, confirm and prompt until the completion handler is called, so
// each path must call it once. A nil text or nil URL list means the user cancelled. A web view
// returned for a new window must be created with the configuration passed in, or WebKit raises an
// exception; returning nil opens no window.
@protocol WKUIDelegate <NSObject>
@optional
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
- (void)webViewDidClose:(WKWebView*)webView API_AVAILABLE(macos(10.11), ios(9.0));
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler;
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler;
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(nullable NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* _Nullable result))completionHandler;
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0), ios(15.0));
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler
    API_AVAILABLE(macos(10.12));
@end

// WKDownloadDelegate.h
typedef NS_ENUM(NSInteger, WKDownloadRedirectPolicy) {
  // Zero cancels the download at the redirect, so following it takes an explicit Allow.
  WKDownloadRedirectPolicyCancel,
  WKDownloadRedirectPolicyAllow,
} API_AVAILABLE(macos(11.3), ios(14.5));

// The destination is the one thing a delegate must supply. It has to be a file URL in an existing
// folder where no file of that name exists yet, which is why a suggested name may need changing
// first; nil cancels the download.
@protocol WKDownloadDelegate <NSObject>
@required
- (void)download:(WKDownload*)download
    decideDestinationUsingResponse:(NSURLResponse*)response
                 suggestedFilename:(NSString*)suggestedFilename
                 completionHandler:(void (^)(NSURL* _Nullable destination))completionHandler;
// A download ends in either downloadDidFinish or didFailWithError, so cleanup belongs in both. The
// resume data is nil when the download can't be continued.
@optional
- (void)download:(WKDownload*)download
    willPerformHTTPRedirection:(NSHTTPURLResponse*)response
                    newRequest:(NSURLRequest*)request
               decisionHandler:(void (^)(WKDownloadRedirectPolicy))decisionHandler;
- (void)download:(WKDownload*)download
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition,
                                                NSURLCredential* _Nullable))completionHandler;
- (void)downloadDidFinish:(WKDownload*)download;
- (void)download:(WKDownload*)download
    didFailWithError:(NSError*)error
          resumeData:(nullable NSData*)resumeData;
@end

// WKDownload.h
API_AVAILABLE(macos(11.3), ios(14.5))
@interface WKDownload : NSObject <NSProgressReporting>
@property (nonatomic, readonly, nullable) NSURLRequest* originalRequest;
@property (nonatomic, readonly, weak) WKWebView* webView;
// Weak, so something else must keep the delegate alive until the download ends. The
// didBecomeDownload methods of the navigation delegate hand over the new download and are the
// place to set this, before the destination is asked for.
@property (nonatomic, weak) id<WKDownloadDelegate> delegate;
- (void)cancel:(void (^_Nullable)(NSData* _Nullable resumeData))completionHandler;
@end

// WKWebView.h
API_AVAILABLE(macos(10.10), ios(8.0))
@interface WKWebView : NSView
@property (nonatomic, readonly, copy) WKWebViewConfiguration* configuration;
// Weak: the web view doesn't keep its delegate alive. An object assigned here and held nowhere
// else is released at once, and the property then reads nil.
@property (nullable, nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
// Also weak. The two protocols share no selector, so one object can serve as both delegates.
@property (nullable, nonatomic, weak) id<WKUIDelegate> UIDelegate;
- (instancetype)initWithFrame:(CGRect)frame
                configuration:(WKWebViewConfiguration*)configuration NS_DESIGNATED_INITIALIZER;
- (nullable instancetype)initWithCoder:(NSCoder*)coder NS_DESIGNATED_INITIALIZER;
- (nullable WKNavigation*)loadRequest:(NSURLRequest*)request;
// Neither delegate protocol reports title changes; key-value observing of this property does.
@property (nullable, nonatomic, readonly, copy) NSString* title;
// Nil while nothing has been loaded, so it needs a check before conversion to a string.
@property (nullable, nonatomic, readonly, copy) NSURL* URL;
- (nullable WKNavigation*)reload;
- (nullable WKNavigation*)reloadFromOrigin;
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:(void (^_Nullable)(_Nullable id, NSError* _Nullable error))completionHandler;
// A factor, not a percentage: 1.0 is normal size and 1.25 shows the page at 125%.
@property (nonatomic) CGFloat pageZoom API_AVAILABLE(macos(11.0), ios(14.0));
@end

NS_ASSUME_NONNULL_END

#pragma once
// Text between the core (UTF-8) and Cocoa (NSString), and the origin a web view names a
// frame by. Objective-C++ only.
#include <string>
#include <string_view>

@class NSString;
@class WKSecurityOrigin;

namespace brindel::platform::macos {

// An autoreleased NSString with exactly these bytes; nil when they are not UTF-8.
[[nodiscard]] NSString* ns_string(std::string_view text);

// The UTF-8 of `string`; empty for nil, or for a string UTF-8 cannot carry (a lone
// surrogate from a page's script).
[[nodiscard]] std::string text_of(NSString* string);

// "scheme://host[:port]" as the core's URL parser reads an origin; an opaque origin gives
// a text that parses as no origin at all.
[[nodiscard]] std::string origin_text(WKSecurityOrigin* origin);

}  // namespace brindel::platform::macos

#include "platform/macos/cocoa_text.hpp"

#include "platform/macos/sdk.hpp"

namespace brindel::platform::macos {

NSString* ns_string(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data()
                                              length:text.size()
                                            encoding:NSUTF8StringEncoding];
  return [string autorelease];
}

std::string text_of(NSString* string) {
  if (string == nil) return {};
  const char* utf8 = [string UTF8String];
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

std::string origin_text(WKSecurityOrigin* origin) {
  if (origin == nil) return {};
  std::string host = text_of([origin host]);
  // An IPv6 address comes without the brackets a URL writes around it.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string text = text_of([origin protocol]) + "://" + host;
  if ([origin port] != 0) text += ":" + std::to_string(static_cast<long>([origin port]));
  return text;
}

}  // namespace brindel::platform::macos

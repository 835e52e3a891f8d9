#include <cstddef>
#include <cstdint>
#include <string>

#include "core/navigation.hpp"
#include "core/url/url.hpp"

// Parses the input alone and against a fixed base, and checks that a serialised URL
// parses back to itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  static const auto base = brindel::url::parse("https://chat.example.com/w/a/c/b?q#f");
  static const auto app = brindel::url::parse("https://chat.example.com");
  for (const brindel::url::Url* b : {static_cast<const brindel::url::Url*>(nullptr), &*base}) {
    auto url = brindel::url::parse(input, b);
    if (!url) continue;
    const std::string href = url->href();
    auto again = brindel::url::parse(href);
    if (!again || again->href() != href) __builtin_trap();
    (void)url->origin();
    (void)brindel::navigation_policy(*app, *url);
    (void)brindel::decide_new_window(*app, *url);
  }
  return 0;
}

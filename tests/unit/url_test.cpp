// What the shell relies on beyond the conformance data: failures as values, the
// effective port, credentials and hostile input.
#include <gtest/gtest.h>

#include <string>

#include "core/url/url.hpp"

namespace {

TEST(Url, FailuresAreValuesWithAMessage) {
  for (const char* bad : {"", "app", "http://", "https://exa mple.com/", "https://[::1/", "http://1.2.3.4.5/",
                          "https://a:99999/", "https://%zz%/", "https://u@/", "http://\xff\xfe/"}) {
    auto r = brindel::url::parse(bad);
    EXPECT_FALSE(r) << bad;
    // The error exists only when parsing failed, so it is read only then.
    if (!r) {
      EXPECT_FALSE(r.error().message.empty()) << bad;
    }
  }
}

// An explicit port wins over the scheme's default: 8443 stays, while plain https gives 443. A
// scheme without a default, such as foo, has a port only when the URL names one. Empty user
// information ("@" or ":@") does not count as credentials, but a password alone does.
TEST(Url, EffectivePortAndCredentials) {
  struct Case {
    const char* url;
    int effective_port;  // -1: none
    bool credentials;
  } cases[] = {
      {"https://h/", 443, false},  {"https://h:443/", 443, false}, {"https://h:8443/", 8443, false},
      {"http://h/", 80, false},    {"ws://h/", 80, false},         {"wss://h/", 443, false},
      {"ftp://h/", 21, false},     {"file:///x", -1, false},       {"mailto:a@b", -1, false},
      {"https://u@h/", 443, true}, {"https://:p@h/", 443, true},   {"https://@h/", 443, false},
      {"https://:@h/", 443, false}, {"foo://h:7/", 7, false},
  };
  for (const auto& c : cases) {
    auto u = brindel::url::parse(c.url);
    ASSERT_TRUE(u) << c.url;
    // The port is widened to int so that -1 can mark its absence.
    EXPECT_EQ(u->effective_port() ? int(*u->effective_port()) : -1, c.effective_port) << c.url;
    EXPECT_EQ(u->has_credentials(), c.credentials) << c.url;
  }
}

TEST(Url, HostileInputNeverCrashes) {
  std::string long_host = "https://" + std::string(100000, 'a') + "/";
  EXPECT_TRUE(brindel::url::parse(long_host));
  // A long run of dots is an ordinary path segment, unlike "." and "..".
  std::string deep = "https://h/" + std::string(50000, '.') ;
  EXPECT_TRUE(brindel::url::parse(deep));
  std::string dots = "https://h/";
  // Each "../" tries to climb above the root, where nothing is left to remove, so the path must
  // end as "/".
  for (int i = 0; i < 10000; ++i) dots += "../";
  auto r = brindel::url::parse(dots);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path(), "/");
  // The explicit length of 11 keeps the NUL and the slash after it; without it the string would
  // end at "h". A NUL makes a host invalid, whereas in a path, as below, it is percent-encoded.
  EXPECT_FALSE(brindel::url::parse(std::string("https://h\0/", 11)));
  auto nul = brindel::url::parse(std::string("https://h/a\0b", 13));
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->path(), "/a%00b");
}

TEST(Url, ReferenceResolutionAgainstTheAppOrigin) {
  auto base = brindel::url::parse("https://chat.example.com");
  ASSERT_TRUE(base);
  for (auto [ref, want] : {std::pair{"app", "https://chat.example.com/app"},
                           std::pair{"/app", "https://chat.example.com/app"},
                           std::pair{"//other.example/x", "https://other.example/x"},
                           std::pair{"?q", "https://chat.example.com/?q"}}) {
    // The base is passed as a pointer to an already parsed URL, here one whose path is "/".
    // "//other.example/x" takes over only its scheme.
    auto r = brindel::url::parse(ref, &*base);
    ASSERT_TRUE(r) << ref;
    EXPECT_EQ(r->href(), want);
  }
}

}  // namespace

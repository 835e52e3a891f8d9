/*
 * Checks which pages allow_media lets use media, given the kind of request, the page's address and
 * the app's origin. Camera, microphone and device information are granted only when the page's
 * parsed origin equals the app's, while display capture and other requests are refused for every
 * page tried. Most rows are addresses that contain or resemble the app's host without having its
 * origin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/permissions.hpp"

namespace {

using brindel::permissions::allow_media;
using brindel::permissions::MediaRequest;

// Written as an origin is serialised: lower case, no default port and no trailing slash.
constexpr const char* kApp = "https://app.brindel.example";

TEST(MediaPermission, CaptureDevicesOnlyForPagesOfTheAppOrigin) {
  struct Case {
    const char* page;
    bool allowed;
  };
  // Port 443 is the https default and drops out of the origin, as do user names, paths and letter
  // case, while 8443 stays and differs. A blob: address takes the origin of the address inside it.
  // Text before an @ is only a user name, so the host is what follows it.
  const std::vector<Case> cases = {
      {"https://app.brindel.example/app", true},
      {"https://app.brindel.example/", true},
      {"https://app.brindel.example:443/call?x=1#y", true},
      {"HTTPS://APP.Brindel.Example/app", true},
      {"https://user:pw@app.brindel.example/app", true},
      {"blob:https://app.brindel.example/5f1c", true},
      {"https://app.brindel.example:8443/app", false},
      {"http://app.brindel.example/app", false},
      {"wss://app.brindel.example/", false},
      {"https://evil.example/app", false},
      {"https://app.brindel.example.evil.example/", false},
      {"https://evil.example/https://app.brindel.example", false},
      {"https://evil.example/?https://app.brindel.example", false},
      {"https://evil.example@app.brindel.example.evil.example/", false},
      {"blob:https://evil.example/5f1c", false},
      {"data:text/html,<script>navigator.mediaDevices</script>", false},
      {"about:blank", false},
      {"file:///home/user/app.html", false},
      {"javascript:alert(1)", false},
      {"/app", false},
      {"../", false},
      {"app.brindel.example", false},
      {"", false},
      {"not a url", false},
      {"https://app.brindel.example\\..\\", true},  // backslashes are slashes in https
      {"https://[::1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allow_media(MediaRequest::CameraOrMicrophone, c.page, kApp), c.allowed) << c.page;
    EXPECT_EQ(allow_media(MediaRequest::DeviceInfo, c.page, kApp), c.allowed) << c.page;
  }
  // The length is 27 for the app's origin, 1 for the NUL and 14 for the rest. Without it the
  // string would end at the NUL and hold just the app's own origin.
  const std::string with_nul("https://app.brindel.example\0.evil.example/", 42);
  EXPECT_FALSE(allow_media(MediaRequest::CameraOrMicrophone, with_nul, kApp));
}

TEST(MediaPermission, DisplayCaptureAndOtherRequestsNever) {
  // The app's own page is included to show that a matching origin does not help here.
  for (const char* page : {"https://app.brindel.example/app", "https://evil.example/"}) {
    EXPECT_FALSE(allow_media(MediaRequest::DisplayCapture, page, kApp)) << page;
    EXPECT_FALSE(allow_media(MediaRequest::Other, page, kApp)) << page;
  }
}

TEST(MediaPermission, AnOpaqueOriginNeverMatches) {
  // Every data: page serialises its origin as "null"; none of them is the app.
  EXPECT_FALSE(allow_media(MediaRequest::CameraOrMicrophone, "data:text/html,x", "null"));
  EXPECT_FALSE(allow_media(MediaRequest::CameraOrMicrophone, "about:blank", "null"));
  // An empty app origin matches no page either.
  EXPECT_FALSE(allow_media(MediaRequest::CameraOrMicrophone, "https://app.brindel.example/", ""));
  // The origin is compared as serialised: a path or a trailing slash matches nothing.
  EXPECT_FALSE(allow_media(MediaRequest::CameraOrMicrophone, "https://app.brindel.example/",
                           "https://app.brindel.example/"));
}

}  // namespace

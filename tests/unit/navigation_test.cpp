#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/navigation.hpp"

// Counts allocations so the test can prove classification allocates nothing.
namespace {
// Atomic because the replaced operators serve the whole test program, whichever thread allocates.
// Relaxed order is enough for a plain count.
std::atomic<long> g_allocations{0};
}
// Replaces the global operator for the whole program; the default array form calls it too.
// malloc(0) may return null, which would look like a failed allocation, so a zero size asks for
// one byte.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc above, so it must go back through free; both forms of delete are
// replaced to keep that pairing.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using brindel::NavigationPolicy;
using brindel::url::Url;

// Throws on an address that does not parse, so a mistyped row stops the test with its text and the
// parser's message instead of being classified as something else.
Url must_parse(const std::string& text) {
  auto parsed = brindel::url::parse(text);
  if (!parsed) throw std::runtime_error("bad test URL " + text + ": " + parsed.error().message);
  return *parsed;
}

// Gives policies as text so that a failed comparison prints names rather than numbers.
const char* name(NavigationPolicy p) {
  switch (p) {
    case NavigationPolicy::AllowApp: return "AllowApp";
    case NavigationPolicy::AllowExternal: return "AllowExternal";
    case NavigationPolicy::OpenInBrowser: return "OpenInBrowser";
    case NavigationPolicy::Deny: return "Deny";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}

// One address with its policy and whether a new window for it goes to the browser. The two differ
// on purpose: attachment addresses keep their policy but have popup_launches false. The origin is
// compared after parsing, so upper case and an explicit :443 still match, while port 8443 or a
// trailing dot on the host makes another origin. An attachment is recognised by its path alone:
// the same text in a query or fragment, or with %2F for slashes, does not count.
struct PolicyCase {
  const char* url;
  NavigationPolicy policy;
  bool popup_launches;
};

// App origin https://chat.example.com throughout.
const PolicyCase kCases[] = {
    {"https://chat.example.com/app", NavigationPolicy::AllowApp, true},
    {"https://chat.example.com/w/x/c/y?q=1#f", NavigationPolicy::AllowApp, true},
    {"https://chat.example.com:443/app", NavigationPolicy::AllowApp, true},
    {"HTTPS://CHAT.Example.COM/app", NavigationPolicy::AllowApp, true},
    {"https://chat.example.com.:443/", NavigationPolicy::AllowExternal, true},
    {"https://chat.example.com:8443/app", NavigationPolicy::AllowExternal, true},
    {"https://other.example.org/page", NavigationPolicy::AllowExternal, true},
    {"https://[::1]/", NavigationPolicy::AllowExternal, true},
    {"https://0x7f.1/", NavigationPolicy::AllowExternal, true},
    {"http://chat.example.com/app", NavigationPolicy::OpenInBrowser, true},
    {"http://other.example.org/", NavigationPolicy::OpenInBrowser, true},
    {"HtTp://Other.Example.org/", NavigationPolicy::OpenInBrowser, true},
    {"http://2130706433/", NavigationPolicy::OpenInBrowser, true},
    {"mailto:someone@example.org", NavigationPolicy::OpenInBrowser, true},
    {"MAILTO:someone@example.org?subject=hi", NavigationPolicy::OpenInBrowser, true},
    {"blob:https://chat.example.com/0b6b8c1e-4b3a-4c3e-9d3e-0c1e2f3a4b5c", NavigationPolicy::AllowApp, true},
    {"blob:null/abc", NavigationPolicy::AllowApp, true},
    {"https://user@chat.example.com/app", NavigationPolicy::Deny, false},
    {"https://:secret@chat.example.com/app", NavigationPolicy::Deny, false},
    {"https://user:pw@other.example.org/", NavigationPolicy::Deny, false},
    {"http://user@other.example.org/", NavigationPolicy::Deny, false},
    {"about:blank", NavigationPolicy::Deny, false},
    {"about:srcdoc", NavigationPolicy::Deny, false},
    {"data:text/html,<script>alert(1)</script>", NavigationPolicy::Deny, false},
    {"javascript:alert(1)", NavigationPolicy::Deny, false},
    {"JavaScript:alert(1)", NavigationPolicy::Deny, false},
    {"file:///etc/passwd", NavigationPolicy::Deny, false},
    {"ftp://files.example.org/x", NavigationPolicy::Deny, false},
    {"tel:+123456", NavigationPolicy::Deny, false},
    {"ws://chat.example.com/", NavigationPolicy::Deny, false},
    {"wss://chat.example.com/", NavigationPolicy::Deny, false},
    {"zoommtg://join?confno=1", NavigationPolicy::Deny, false},
    {"https+x://chat.example.com/", NavigationPolicy::Deny, false},
    // Attachment addresses: allowed as navigations, never launched as popups.
    {"https://db.example.net/storage/v1/object/sign/files/attachments/a.pdf?token=x", NavigationPolicy::AllowExternal, false},
    {"http://db.example.net/storage/v1/object/sign/files/attachments/a.pdf", NavigationPolicy::OpenInBrowser, false},
    {"blob:https://chat.example.com/storage/v1/object/x/attachments/y", NavigationPolicy::AllowApp, false},
    {"https://user@db.example.net/storage/v1/object/attachments/a", NavigationPolicy::Deny, false},
    // Not attachment addresses.
    {"https://db.example.net/storage/v1/object/public/downloads/Brindel.dmg", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/attachments/storage/v1/object/a.pdf", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/storage/v1/object/x/storage/v1/object/attachments/a", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/storage/v1/object/", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/storage%2Fv1%2Fobject/x/attachments/a", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/storage/v1/object/x%2Fattachments%2Fa", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/x?p=/storage/v1/object/a/attachments/b", NavigationPolicy::AllowExternal, true},
    {"https://db.example.net/x#/storage/v1/object/a/attachments/b", NavigationPolicy::AllowExternal, true},
};

TEST(NavigationPolicy, EveryCaseAgainstAnHttpsAppOrigin) {
  const Url app = must_parse("https://chat.example.com");
  for (const auto& c : kCases) {
    const Url url = must_parse(c.url);
    EXPECT_STREQ(name(brindel::navigation_policy(app, url)), name(c.policy)) << c.url;
    // A new window is judged by its own rule: an https page of the app itself goes to the browser
    // here, although the same address as a navigation stays in the window.
    EXPECT_EQ(brindel::decide_new_window(app, url).open_in_browser, c.popup_launches) << c.url;
    const auto nav = brindel::decide_navigation(app, url);
    // Both Allow policies load in place, and the next check ties the browser to OpenInBrowser
    // alone. For Deny both are therefore false, and no policy sets both.
    EXPECT_EQ(nav.allow, c.policy == NavigationPolicy::AllowApp || c.policy == NavigationPolicy::AllowExternal) << c.url;
    EXPECT_EQ(nav.open_in_browser, c.policy == NavigationPolicy::OpenInBrowser) << c.url;
  }
}

// A link clicked with the middle button or a modifier key: in place only on the app
// origin, otherwise to the system's URL opener when that would take it at all.
struct ModifiedClickCase {
  // loads means the window itself follows the link, launches that the address goes to the system's
  // opener. Both false means the click does nothing.
  const char* url;
  bool loads;
  bool launches;
};

// Compared with a plain click, another https site moves from loading in place to launching. The
// attachment address does neither, since it is barred from launching just as it is for popups.
const ModifiedClickCase kModifiedClicks[] = {
    {"https://chat.example.com/w/x/c/y", true, false},
    {"https://chat.example.com:443/app", true, false},
    {"blob:https://chat.example.com/0b6b8c1e-4b3a-4c3e-9d3e-0c1e2f3a4b5c", true, false},
    {"https://other.example.org/page?q=1#f", false, true},
    {"https://chat.example.com:8443/app", false, true},
    {"https://chat.example.com.:443/", false, true},
    {"http://chat.example.com/app", false, true},
    {"http://other.example.org/", false, true},
    {"mailto:someone@example.org", false, true},
    {"https://db.example.net/storage/v1/object/public/downloads/Brindel.dmg", false, true},
    {"https://db.example.net/storage/v1/object/sign/files/attachments/a.pdf?token=x", false, false},
    {"https://user@other.example.org/", false, false},
    {"https://user@chat.example.com/app", false, false},
    {"javascript:alert(1)", false, false},
    {"about:blank", false, false},
    {"zoommtg://join?confno=1", false, false},
};

TEST(NavigationPolicy, ModifiedClicksNeverLoadAnotherSiteInTheWindow) {
  const Url app = must_parse("https://chat.example.com");
  using brindel::navigation::LaunchSource;
  // Whether the engine also reports a gesture or a frame changes nothing here: the launch
  // guard decides about those.
  for (const LaunchSource source : {LaunchSource{true, true, true}, LaunchSource{false, true, true},
                                    LaunchSource{true, false, true}}) {
    for (const auto& c : kModifiedClicks) {
      // The third value of the source marks the modified click; the three sources vary the first
      // two and must give equal answers.
      const auto decision = brindel::decide_navigation(app, must_parse(c.url), source);
      EXPECT_EQ(decision.allow, c.loads) << c.url;
      EXPECT_EQ(decision.open_in_browser, c.launches) << c.url;
    }
  }
  // The same click without the modifier loads another https site in place (a sign-in page).
  const auto plain = brindel::decide_navigation(app, must_parse("https://other.example.org/page"), {true, true, false});
  // The third value is false here, and the address that a modified click sent to the opener now
  // stays in the window.
  EXPECT_TRUE(plain.allow);
  EXPECT_FALSE(plain.open_in_browser);
}

// A link the user asked for where the page's link listener cannot see it (a click in a
// frame, the context menu, a drop): the listener's rule, judged against the page the window
// shows. The app's own pages load in the window; another site goes to the browser; a
// private attachment goes to the preview.
struct UserLinkCase {
  const char* shown;
  const char* url;
  bool loads;
  bool launches;
  bool previews;
};

const UserLinkCase kUserLinks[] = {
    {"https://chat.example.com", "https://chat.example.com/w/x/c/y?q=1", true, false, false},
    {"https://chat.example.com", "https://other.example.org/page?q=1#f", false, true, false},
    {"https://chat.example.com", "https://chat.example.com:8443/app", false, true, false},
    {"https://chat.example.com", "http://other.example.org/", false, true, false},
    {"https://chat.example.com", "mailto:someone@example.org", false, true, false},
    {"https://chat.example.com", "https://db.example.net/storage/v1/object/public/downloads/Brindel.dmg", false, true, false},
    {"https://chat.example.com", "blob:https://chat.example.com/0b6b8c1e", true, false, false},
    // Private attachments, on any origin and scheme.
    {"https://chat.example.com", "https://db.example.net/storage/v1/object/sign/files/attachments/a.png?t=1", false, false, true},
    {"https://chat.example.com", "https://chat.example.com/storage/v1/object/sign/files/attachments/a.pdf", false, false, true},
    {"https://chat.example.com", "http://db.example.net/storage/v1/object/sign/files/attachments/a.pdf", false, false, true},
    // Refused anyway.
    {"https://chat.example.com", "https://user@other.example.org/", false, false, false},
    {"https://chat.example.com", "https://user@db.example.net/storage/v1/object/attachments/a", false, false, false},
    {"https://chat.example.com", "javascript:alert(1)", false, false, false},
    {"https://chat.example.com", "about:blank", false, false, false},
    {"https://chat.example.com", "data:text/html,x", false, false, false},
    // On a page of another site (a sign-in page): its own links stay, the app's pages load,
    // a third site goes to the browser.
    {"https://id.example.org", "https://id.example.org/consent", true, false, false},
    {"https://id.example.org", "https://chat.example.com/auth/done", true, false, false},
    {"https://id.example.org", "https://third.example.net/privacy", false, true, false},
    {"https://id.example.org", "https://id.example.org:8443/consent", false, true, false},
    // A window whose page is unknown keeps nothing but the app in place.
    {"", "https://other.example.org/page", false, true, false},
    {"null", "https://other.example.org/page", false, true, false},
};

TEST(NavigationPolicy, LinksTheUserAskedForFollowTheLinkListenersRule) {
  const Url app = must_parse("https://chat.example.com");
  using brindel::navigation::LaunchSource;
  LaunchSource link;
  link.user_link = true;
  for (const auto& c : kUserLinks) {
    const auto decision = brindel::decide_navigation(app, must_parse(c.url), link, c.shown);
    EXPECT_EQ(decision.allow, c.loads) << c.url << " on " << c.shown;
    EXPECT_EQ(decision.open_in_browser, c.launches) << c.url << " on " << c.shown;
    EXPECT_EQ(decision.preview, c.previews) << c.url << " on " << c.shown;
  }
  // What the page does by itself keeps the classification's answer, whatever it shows: an
  // https page of another site loads in the window (a sign-in page, location.replace).
  for (const char* shown : {"https://chat.example.com", "https://id.example.org", ""}) {
    const auto own = brindel::decide_navigation(app, must_parse("https://other.example.org/page"), {}, shown);
    EXPECT_TRUE(own.allow) << shown;
    EXPECT_FALSE(own.open_in_browser || own.preview) << shown;
    const auto attachment = brindel::decide_navigation(
        app, must_parse("https://db.example.net/storage/v1/object/sign/files/attachments/a.png"), {}, shown);
    EXPECT_TRUE(attachment.allow) << shown;
    EXPECT_FALSE(attachment.preview) << shown;
  }
}

TEST(NavigationPolicy, ThePreviewScriptCarriesTheAddressAsAStringLiteral) {
  EXPECT_EQ(brindel::attachment_preview_script(
                must_parse("https://db.example.net/storage/v1/object/sign/files/attachments/a.png?t=\"x'</script>")),
            "window.open(\"https://db.example.net/storage/v1/object/sign/files/attachments/a.png?t=%22x%27%3C/script%3E\");");
}

TEST(NavigationPolicy, MainWindowAddressIsTheApp) {
  const Url app = must_parse("https://chat.example.com");
  // A relative address resolved against the origin, which gives the path /app.
  auto main = brindel::url::parse("app", &app);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->href(), "https://chat.example.com/app");
  EXPECT_EQ(brindel::navigation_policy(app, *main), NavigationPolicy::AllowApp);
}

TEST(NavigationPolicy, LoopbackHttpOriginKeepsItsOwnPagesButNotOtherPorts) {
  const Url app = must_parse("http://127.0.0.1:8123");
  EXPECT_EQ(brindel::navigation_policy(app, must_parse("http://127.0.0.1:8123/app")), NavigationPolicy::AllowApp);
  EXPECT_EQ(brindel::navigation_policy(app, must_parse("http://127.0.0.1:8124/app")), NavigationPolicy::OpenInBrowser);
  EXPECT_EQ(brindel::navigation_policy(app, must_parse("http://localhost:8123/app")), NavigationPolicy::OpenInBrowser);
  EXPECT_EQ(brindel::navigation_policy(app, must_parse("http://[::1]:8123/")), NavigationPolicy::OpenInBrowser);
  // Credentials are refused before the origin is compared, so even the app's own address is
  // denied.
  EXPECT_EQ(brindel::navigation_policy(app, must_parse("http://u@127.0.0.1:8123/app")), NavigationPolicy::Deny);
}

// Calls the classifier below the URL parser, with combinations that parsing would normally tidy up
// or not produce.
TEST(ClassifyNavigation, RulesInOrderOnRawParts) {
  using brindel::navigation::classify_navigation;
  const brindel::navigation::OriginParts origin{"https", "h.example", 443};
  // An app origin without a host matches nothing by host.
  const brindel::navigation::OriginParts hostless{"https", "", 443};
  EXPECT_EQ(classify_navigation(origin, "https", "h.example", 443, false), NavigationPolicy::AllowApp);
  // A missing port is not filled in from the scheme: it differs from 443, so the address counts as
  // another site.
  EXPECT_EQ(classify_navigation(origin, "https", "h.example", std::nullopt, false), NavigationPolicy::AllowExternal);
  // Without a host, http and https are denied outright, before any comparison of origins.
  EXPECT_EQ(classify_navigation(origin, "https", std::nullopt, 443, false), NavigationPolicy::Deny);
  EXPECT_EQ(classify_navigation(origin, "http", std::nullopt, 80, false), NavigationPolicy::Deny);
  // The final flag overrides an exact match of scheme, host and port.
  EXPECT_EQ(classify_navigation(origin, "https", "h.example", 443, true), NavigationPolicy::Deny);
  EXPECT_EQ(classify_navigation(origin, "HTTPS", "h.example", 443, false), NavigationPolicy::Deny);
  // A host that is present but empty equals the origin's empty host, while an absent one is denied
  // on the next line. The two must not be folded into one.
  EXPECT_EQ(classify_navigation(hostless, "https", "", 443, false), NavigationPolicy::AllowApp);
  EXPECT_EQ(classify_navigation(hostless, "https", std::nullopt, 443, false), NavigationPolicy::Deny);
}

TEST(NavigationPolicy, ClassificationAllocatesNothing) {
  const Url app = must_parse("https://chat.example.com");
  std::vector<Url> urls;
  // Parsing allocates, so it is finished before the count is read.
  for (const auto& c : kCases) urls.push_back(must_parse(c.url));
  const long before = g_allocations.load();
  int allowed = 0;
  for (const auto& url : urls) {
    // Adding up the answers uses each result without an assertion inside the measured stretch,
    // where the test framework's own allocations could be counted.
    allowed += brindel::navigation_policy(app, url) == NavigationPolicy::AllowApp;
    allowed += brindel::decide_new_window(app, url).open_in_browser;
    allowed += brindel::decide_navigation(app, url).allow;
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  // Shows that the loop ran and produced positive answers, so a zero count does not come from an
  // empty list.
  EXPECT_GT(allowed, 0);
  // The counter itself works.
  const long probe = g_allocations.load();
  // Without this probe, a counter that was never reached would also read zero above. The string
  // object is allocated with new, and 100 characters are more than common small-string buffers
  // hold.
  auto* s = new std::string(100, 'x');
  delete s;
  EXPECT_GT(g_allocations.load(), probe);
}

}  // namespace

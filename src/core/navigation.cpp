/*
 * Sorts addresses into four answers and turns those into decisions about loads and new windows.
 * Both decide_navigation and decide_new_window reduce the app origin to OriginParts and go through
 * the same classification, with is_attachment_path adding the exception for private attachments.
 * Nothing here keeps state or opens anything: the caller acts on the returned flags and runs the
 * script text.
 */
#include "core/navigation.hpp"

#include "core/guard.hpp"
#include "core/notifications/click.hpp"

namespace brindel {
namespace navigation {

OriginParts origin_parts(const url::Url& app_origin) noexcept {
  return OriginParts{app_origin.scheme(), app_origin.host().value_or(std::string_view()),
                     app_origin.effective_port().value_or(0)};
}

NavigationPolicy classify_navigation(const OriginParts& origin, std::string_view scheme,
                                     std::optional<std::string_view> host,
                                     std::optional<std::uint16_t> port,
                                     bool has_user_info) noexcept {
  // Comes before the origin test, so even an address of the app origin is refused when it carries
  // user info.
  if (has_user_info) return NavigationPolicy::Deny;
  // string_view equality compares lengths before bytes.
  if (scheme == origin.scheme && host && *host == origin.host && port && *port == origin.port) {
    return NavigationPolicy::AllowApp;
  }
  // Reached only outside the app origin: an app served over http has already matched above and
  // loads in the window.
  if (scheme == "http") return host ? NavigationPolicy::OpenInBrowser : NavigationPolicy::Deny;
  if (scheme == "blob") return NavigationPolicy::AllowApp;
  if (scheme == "https") return host ? NavigationPolicy::AllowExternal : NavigationPolicy::Deny;
  if (scheme == "mailto") return NavigationPolicy::OpenInBrowser;
  return NavigationPolicy::Deny;
}

bool is_attachment_path(std::string_view path) noexcept {
  constexpr std::string_view marker = "/storage/v1/object/";
  const auto first = path.find(marker);
  if (first == std::string_view::npos) return false;
  std::string_view rest = path.substr(first + marker.size());
  rest = rest.substr(0, rest.find(marker));
  // The marker's own last slash is cut off by now, so something must stand before the folder:
  // "/storage/v1/object/sign/attachments/a.png" leaves "sign/attachments/a.png" and matches, while
  // "/storage/v1/object/attachments/a.png" does not.
  return !rest.empty() && rest.find("/attachments/") != std::string_view::npos;
}

bool should_open_popup_in_browser(const OriginParts& origin, std::string_view scheme,
                                  std::optional<std::string_view> host,
                                  std::optional<std::uint16_t> port, std::string_view path,
                                  bool has_user_info) noexcept {
  if (is_attachment_path(path)) return false;
  // Unlike a navigation, a popup to the app origin goes to the browser too, as everything but Deny
  // does.
  return classify_navigation(origin, scheme, host, port, has_user_info) != NavigationPolicy::Deny;
}

}  // namespace navigation

NavigationPolicy navigation_policy(const url::Url& app_origin, const url::Url& url) noexcept {
  return navigation::classify_navigation(navigation::origin_parts(app_origin), url.scheme(),
                                         url.host(), url.effective_port(), url.has_credentials());
}

NavigationDecision decide_navigation(const url::Url& app_origin, const url::Url& url,
                                     const navigation::LaunchSource& source,
                                     std::string_view shown_origin) noexcept {
  const NavigationPolicy policy = navigation_policy(app_origin, url);
  // Settled before the attachment test below, so a refused address gets no preview, even with an
  // attachment's path.
  if (policy == NavigationPolicy::Deny) return {};
  if (source.user_link) {
    // A private attachment stays in the window, in its preview, whatever its origin.
    if (navigation::is_attachment_path(url.path())) return {false, false, true};
    if (policy == NavigationPolicy::AllowExternal) {
      // Should the comparison throw, the origins count as different: the link goes to the browser
      // and nothing escapes this noexcept function.
      const bool same_origin = guarded(false, [&] { return url.origin() == shown_origin; });
      if (!same_origin) return {false, true};
    }
  }
  switch (policy) {
    case NavigationPolicy::AllowApp:
      return {true, false};
    case NavigationPolicy::AllowExternal:
      // A private attachment is never handed to the browser, as with popups.
      if (source.modified_click) return {false, !navigation::is_attachment_path(url.path())};
      return {true, false};
    case NavigationPolicy::OpenInBrowser:
      return {false, true};
    case NavigationPolicy::Deny:
      break;
  }
  return {};
}

std::string attachment_preview_script(const url::Url& attachment) {
  // The JSON literal brings the quotes and escapes those inside the address, so it stays one
  // string argument.
  return "window.open(" + notifications::json_string_literal(attachment.href()) + ");";
}

NewWindowDecision decide_new_window(const url::Url& app_origin, const url::Url& url) noexcept {
  return {navigation::should_open_popup_in_browser(navigation::origin_parts(app_origin),
                                                   url.scheme(), url.host(), url.effective_port(),
                                                   url.path(), url.has_credentials())};
}

}  // namespace brindel

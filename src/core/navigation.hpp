#pragma once
// Decides, from a URL alone, whether it belongs to the hosted application, may load in the
// window, goes to the system's URL opener, or must not load at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/launch_guard.hpp"
#include "core/url/url.hpp"

namespace brindel {

enum class NavigationPolicy : std::uint8_t { AllowApp, AllowExternal, OpenInBrowser, Deny };

namespace navigation {

// The app origin reduced to what the comparison needs. Borrows from the parsed origin.
struct OriginParts {
  std::string_view scheme;
  std::string_view host;  // empty when the origin has no host
  std::uint16_t port = 0;  // 0 when the origin has no effective port
};

[[nodiscard]] OriginParts origin_parts(const url::Url& app_origin) noexcept;

[[nodiscard]] NavigationPolicy classify_navigation(const OriginParts& origin,
                                                   std::string_view scheme,
                                                   std::optional<std::string_view> host,
                                                   std::optional<std::uint16_t> port,
                                                   bool has_user_info) noexcept;

// A path whose text after the first "/storage/v1/object/", up to the next occurrence of
// that marker, is non-empty and contains "/attachments/".
[[nodiscard]] bool is_attachment_path(std::string_view path) noexcept;

[[nodiscard]] bool should_open_popup_in_browser(const OriginParts& origin,
                                                std::string_view scheme,
                                                std::optional<std::string_view> host,
                                                std::optional<std::uint16_t> port,
                                                std::string_view path,
                                                bool has_user_info) noexcept;

}  // namespace navigation

[[nodiscard]] NavigationPolicy navigation_policy(const url::Url& app_origin,
                                                 const url::Url& url) noexcept;

// What the navigation handler does with a navigation: let it load or refuse it, and
// whether to hand the URL to the system's URL opener first. A link the user clicked with
// the middle button or a modifier key never takes the window away from the app: when it
// leads outside the app origin it goes to the system's URL opener (unless it would be
// refused anyway, or is a private attachment), as a browser would open it in a new tab.
//
// A link the user asked for on a road the page's link listener does not see
// (`LaunchSource::user_link`) follows the listener's rule: a private attachment is shown in
// the window's preview, never loaded in place nor handed to the browser; a page of the app
// origin loads in the window, as does another page of the origin the window shows
// (`shown_origin`, the URL standard's serialisation, empty when unknown); any other
// address that may open at all goes to the system's URL opener, and the window keeps its
// page. Loads the page makes by itself (sign-in redirects, location.replace, the https
// pages the app opens) keep the classification's answer.
struct NavigationDecision {
  bool allow = false;
  bool open_in_browser = false;
  // Refused, and shown in the window's attachment preview instead.
  bool preview = false;
};
[[nodiscard]] NavigationDecision decide_navigation(const url::Url& app_origin, const url::Url& url,
                                                   const navigation::LaunchSource& source = {},
                                                   std::string_view shown_origin = {}) noexcept;

// The script that shows `attachment` in the window's preview: the attachment script's
// window.open, which keeps private attachments inside the window.
[[nodiscard]] std::string attachment_preview_script(const url::Url& attachment);

// A new window is always refused; the only question is whether the system opens the URL.
struct NewWindowDecision {
  bool open_in_browser = false;
};
[[nodiscard]] NewWindowDecision decide_new_window(const url::Url& app_origin,
                                                  const url::Url& url) noexcept;

}  // namespace brindel

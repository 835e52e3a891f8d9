// What a page may do: navigate, open windows, set the title, use devices. The decisions
// are the core's; these handlers carry them to WebKit. Nothing thrown crosses into GTK.
#include "core/guard.hpp"
#include "core/permissions.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

std::string uri_of(WebKitNavigationAction* action) {
  if (!action) return {};
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// Keys that ask a browser to open a clicked link elsewhere; Caps Lock and Num Lock do not.
constexpr guint kOpenElsewhereKeys =
    GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK;
constexpr guint kMiddleButton = 2;

// WebKitGTK does not say which frame a navigation belongs to, so any navigation may be a
// subframe's; a request for a new window is the page's own call.
navigation::LaunchSource source_of(WebKitNavigationAction* action, bool new_window) {
  navigation::LaunchSource source;
  source.user_gesture = action && webkit_navigation_action_is_user_gesture(action);
  source.may_be_subframe = !new_window;
  // The engine follows such a click in place: the page's own link listener leaves it alone.
  source.modified_click = action &&
                          webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                          (webkit_navigation_action_get_mouse_button(action) == kMiddleButton ||
                           (webkit_navigation_action_get_modifiers(action) & kOpenElsewhereKeys) != 0);
  return source;
}

permissions::MediaRequest media_request_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    return webkit_user_media_permission_is_for_display_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
               ? permissions::MediaRequest::DisplayCapture
               : permissions::MediaRequest::CameraOrMicrophone;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return permissions::MediaRequest::DeviceInfo;
  return permissions::MediaRequest::Other;
}

}  // namespace

void GtkMainWindow::connect_page_handlers() {
  connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy));
  connect(web_view_, "create", G_CALLBACK(on_create));
  connect(web_view_, "notify::title", G_CALLBACK(on_title));
  connect(web_view_, "notify::uri", G_CALLBACK(on_uri));
  connect(web_view_, "permission-request", G_CALLBACK(on_permission));
}

gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  const bool decided = guarded(false, [&] {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const auto url = url::parse(uri_of(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // Refused here, so the engine never follows up with a "create" for it.
      if (url && self->spec_.on_new_window) self->spec_.on_new_window(*url, source_of(action, true));
      webkit_policy_decision_ignore(decision);
      return true;
    }
    const bool allow = url && self->spec_.on_navigation && self->spec_.on_navigation(*url, source_of(action, false));
    if (allow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return true;
  });
  // A failure must not leave the page free to go where the policy never looked.
  if (!decided) webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkMainWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  guarded([&] {
    const auto url = url::parse(uri_of(action));
    if (url && self->spec_.on_new_window) self->spec_.on_new_window(*url, source_of(action, true));
  });
  return nullptr;
}

void GtkMainWindow::on_title(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (!self->web_view_ || !self->spec_.on_title_changed) return;
  const gchar* title = webkit_web_view_get_title(self->web_view_);
  guarded([&] { self->spec_.on_title_changed(*self, title ? title : ""); });
}

void GtkMainWindow::on_uri(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (self->web_view_) self->set_uri_snapshot(webkit_web_view_get_uri(self->web_view_));
}

gboolean GtkMainWindow::on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // A request that cannot be judged is refused.
  const bool allow = guarded(false, [&] {
    const gchar* uri = webkit_web_view_get_uri(view);
    return permissions::allow_media(media_request_kind(request), uri ? uri : "", self->spec_.media_origin);
  });
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace brindel::gtk

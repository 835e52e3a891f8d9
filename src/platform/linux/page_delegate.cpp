#include "platform/linux/page_delegate.hpp"

#include "core/guard.hpp"
#include "core/permissions.hpp"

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

}  // namespace

// WebKitGTK does not say which frame a navigation belongs to (it names a frame only as the
// target of a request for a new window), so any navigation may be a subframe's; a request
// for a new window is the page's own call. It does say what started
// a navigation: a link the user clicked (in the page or in any of its frames) comes with
// the user's gesture, and the engine's own "Open Link" of the context menu with the
// button that opened the menu but no gesture. A page script cannot give its own loads the
// first, and giving them the second only sends them to the browser, on the user's presses.
navigation::LaunchSource PageDelegate::source_of(WebKitNavigationAction* action, bool new_window, const url::Url* url) {
  navigation::LaunchSource source;
  if (!action) return source;
  const bool gesture = webkit_navigation_action_is_user_gesture(action);
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  const bool link = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const guint button = webkit_navigation_action_get_mouse_button(action);
  source.user_gesture = gesture;
  source.may_be_subframe = !new_window;
  // The engine follows such a click in place: the page's own link listener leaves it alone.
  source.modified_click =
      link && (button == kMiddleButton || (webkit_navigation_action_get_modifiers(action) & kOpenElsewhereKeys) != 0);
  if (!new_window && !webkit_navigation_action_is_redirect(action)) {
    source.user_link = (link && (gesture || button != 0)) ||
                       (type == WEBKIT_NAVIGATION_TYPE_OTHER && !gesture && url && drops_.take(*url));
  }
  // What the user asked for may open the browser on the press that asked for it.
  source.user_gesture = source.user_gesture || source.user_link;
  return source;
}

namespace {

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

PageDelegate::PageDelegate(WindowParts& parts, DroppedLinks& drops) : parts_(parts), drops_(drops) {
  connections_.connect(parts_.web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  connections_.connect(parts_.web_view, "create", G_CALLBACK(on_create), this);
  connections_.connect(parts_.web_view, "notify::title", G_CALLBACK(on_title), this);
  connections_.connect(parts_.web_view, "permission-request", G_CALLBACK(on_permission), this);
}

gboolean PageDelegate::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<PageDelegate*>(data);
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
      if (url && self->parts_.spec->on_new_window) {
        self->parts_.spec->on_new_window(*url, self->source_of(action, true, &*url));
      }
      webkit_policy_decision_ignore(decision);
      return true;
    }
    const bool allow = url && self->parts_.spec->on_navigation &&
                       self->parts_.spec->on_navigation(*url, self->source_of(action, false, &*url));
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

GtkWidget* PageDelegate::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<PageDelegate*>(data);
  guarded([&] {
    const auto url = url::parse(uri_of(action));
    if (url && self->parts_.spec->on_new_window) self->parts_.spec->on_new_window(*url, self->source_of(action, true, &*url));
  });
  return nullptr;
}

void PageDelegate::on_title(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<PageDelegate*>(data);
  if (!self->parts_.spec->on_title_changed) return;
  guarded([&] {
    const auto window = self->parts_.handle.lock();
    if (!window) return;
    const gchar* title = webkit_web_view_get_title(self->parts_.web_view);
    self->parts_.spec->on_title_changed(*window, title ? title : "");
  });
}

gboolean PageDelegate::on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<PageDelegate*>(data);
  // A request that cannot be judged is refused.
  const bool allow = guarded(false, [&] {
    const gchar* uri = webkit_web_view_get_uri(view);
    return permissions::allow_media(media_request_kind(request), uri ? uri : "", self->parts_.spec->media_origin);
  });
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace brindel::gtk

/*
 * Builds the GTK window around a WebKit view and connects the view's signals to the callbacks in
 * the window spec. Navigations, new-window requests, titles and permission requests come in
 * through static handlers that get the object as user data, and the callbacks or the spec's values
 * decide the outcome. Commands go the other way through on_main, which drops them once the object
 * or its window is gone. GTK can destroy the window before the object dies, so window_ and
 * web_view_ are cleared together and have to be tested before use.
 */
#include "platform/gtk/main_window.hpp"

#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/rendering.hpp"

#include <glib/gstdio.h>

#include <string>

namespace brindel::gtk {
namespace {

// A missing action, request or address gives an empty string, so the handlers can pass the result
// to url::parse without null checks.
std::string uri_of(WebKitNavigationAction* action) {
  if (!action) return {};
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// A suggested file name reduced to one harmless path component.
std::string safe_file_name(const gchar* suggested) {
  std::string name = suggested ? suggested : "";
  // Both kinds of slash count as separators, whatever system the name comes from: "..\x\a.txt" is
  // cut to "a.txt".
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string out;
  for (char c : name) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '_' : c;
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
  // Names made up only of dots and spaces, such as "..", are empty by now.
  if (out.empty()) out = "download";
  return out;
}

// "name.ext", then "name (1).ext", "name (2).ext", … — an existing file is never replaced.
std::string unique_path(const std::string& dir, const std::string& name) {
  // Only the last dot splits off the extension, so "a.tar.gz" is followed by "a.tar (1).gz". A dot
  // at the very start does not count as one.
  const auto dot = name.rfind('.');
  const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
  const std::string ext = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot);
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + ext;
    gchar* path = g_build_filename(dir.c_str(), candidate.c_str(), nullptr);
    std::string result = path;
    g_free(path);
    if (!g_file_test(result.c_str(), G_FILE_TEST_EXISTS)) return result;
  }
  // Empty means that all 10000 candidates were taken; on_decide_destination then cancels the
  // download.
  return {};
}

}  // namespace

template <class F>
void GtkMainWindow::on_main(F f) {
  // The task holds only a weak reference, so a waiting command does not keep the window object
  // alive. Testing window_ covers web_view_ too, because forget_widgets clears both. This needs an
  // object already owned by a shared_ptr, so it must not be called from the destructor.
  std::weak_ptr<GtkMainWindow> weak = shared_from_this();
  invoke_on_main([weak, f = std::move(f)]() mutable {
    auto self = weak.lock();
    if (self && self->window_) f(*self);
  });
}

// The object belongs to a shared_ptr before build runs, because on_main depends on
// shared_from_this. If either widget is missing afterwards, the half-built object is released and
// the caller gets an error.
Result<std::shared_ptr<GtkMainWindow>> GtkMainWindow::create(
    GtkApplication* app, platform::WindowSpec spec,
    std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher) {
  std::shared_ptr<GtkMainWindow> self(new GtkMainWindow());
  self->spec_ = std::move(spec);
  self->launcher_ = std::move(launcher);
  self->build(app);
  if (!self->window_ || !self->web_view_) return Error{"cannot create the main window"};
  return self;
}

// The order matters: scripts are registered before the view is created, and the signals are
// connected before the first load, so the start page already passes through the handlers.
void GtkMainWindow::build(GtkApplication* app) {
  app_ = app;
  const WindowEntry& entry = spec_.entry;

  content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (std::string_view source : spec_.scripts) {
    // The copy provides the terminating null that the C call needs and a string_view does not
    // promise.
    const std::string text(source);
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                      nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    // The content manager holds its own reference to the script, so ours is given up here.
    webkit_user_script_unref(script);
  }

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_application(window_, app);
  gtk_window_set_title(window_, entry.title.c_str());
  gtk_window_set_default_size(window_, entry.width, entry.height);
  GdkGeometry geometry{};
  geometry.min_width = entry.min_width;
  geometry.min_height = entry.min_height;
  int hints = GDK_HINT_MIN_SIZE;
  // A maximum size takes effect only when both dimensions are set; one alone is ignored.
  if (entry.max_width && entry.max_height) {
    geometry.max_width = *entry.max_width;
    geometry.max_height = *entry.max_height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window_, entry.resizable);
  gtk_window_set_decorated(window_, entry.decorations);
  gtk_window_set_deletable(window_, entry.closable);
  gtk_window_set_keep_above(window_, entry.always_on_top);
  gtk_window_set_keep_below(window_, entry.always_on_bottom);
  gtk_window_set_focus_on_map(window_, entry.focus);
  gtk_window_set_accept_focus(window_, TRUE);
  if (entry.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (entry.x && entry.y) gtk_window_move(window_, *entry.x, *entry.y);
  if (entry.visible_on_all_workspaces) gtk_window_stick(window_);

  // GdkPixbuf uses these pixels in place and no destroy function is given, so the icon data must
  // outlive the pixbuf. A row is four bytes per pixel with no padding.
  icon_ = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      reinterpret_cast<const guchar*>(window_icon_rgba().data()), GDK_COLORSPACE_RGB, TRUE, 8,
      kWindowIconSize, kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr));
  if (icon_) gtk_window_set_icon(window_, icon_.get());

  const RenderingChoice rendering = prepare_rendering();
  web_view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content_manager_.get()));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  apply_rendering(settings, rendering);
  // window.open must reach the new-window handler even without a user gesture; the
  // handler never opens a window.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));

  // Each handler gets a bare `this`, so no connection may outlive the object. Recording them all
  // in connections_ lets the destructor and forget_widgets drop them together.
  auto connect = [this](gpointer instance, const char* signal, GCallback cb) {
    connections_.emplace_back(instance, g_signal_connect(instance, signal, cb, this));
  };
  connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy));
  connect(web_view_, "create", G_CALLBACK(on_create));
  connect(web_view_, "notify::title", G_CALLBACK(on_title));
  connect(web_view_, "permission-request", G_CALLBACK(on_permission));
  connect(window_, "key-press-event", G_CALLBACK(on_key));
  connect(window_, "focus-in-event", G_CALLBACK(on_focus_in));
  connect(window_, "window-state-event", G_CALLBACK(on_window_state));
  connect(window_, "destroy", G_CALLBACK(on_destroy));
  // Downloads are announced by the web context, not the view, so on_download_started has to check
  // which view one belongs to.
  connect(webkit_web_view_get_context(web_view_), "download-started", G_CALLBACK(on_download_started));

  if (entry.maximized) gtk_window_maximize(window_);
  if (entry.fullscreen) gtk_window_fullscreen(window_);
  // This load raises "decide-policy" as well, so on_navigation has to accept the start address or
  // nothing is shown.
  webkit_web_view_load_uri(web_view_, spec_.start_url.c_str());
  if (entry.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

// The connections go first, so that destroying the window does not call back into an object that
// is being torn down.
GtkMainWindow::~GtkMainWindow() {
  connections_.clear();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Runs when GTK destroys the window on its own, for example after the user closes it. With the
// pointers null, later commands do nothing and the destructor does not destroy the window twice.
void GtkMainWindow::forget_widgets() noexcept {
  connections_.clear();
  window_ = nullptr;
  web_view_ = nullptr;
}

void GtkMainWindow::unminimize() {
  on_main([](GtkMainWindow& self) { gtk_window_deiconify(self.window_); });
}

void GtkMainWindow::show() {
  on_main([](GtkMainWindow& self) { gtk_widget_show(GTK_WIDGET(self.window_)); });
}

void GtkMainWindow::focus() {
  on_main([](GtkMainWindow& self) {
    // The token has to be set before gtk_window_present, which uses it to justify raising the
    // window. It is cleared because it stands for one activation only.
    if (!self.activation_token_.empty()) {
      gtk_window_set_startup_id(self.window_, self.activation_token_.c_str());
      self.activation_token_.clear();
    }
    gtk_window_present(self.window_);
  });
}

void GtkMainWindow::evaluate_script(std::string script) {
  on_main([script = std::move(script)](GtkMainWindow& self) {
    // No callback is passed, so neither the script's result nor an error in it is reported.
    webkit_web_view_evaluate_javascript(self.web_view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkMainWindow::set_activation_token(std::string token) {
  on_main([token = std::move(token)](GtkMainWindow& self) { self.activation_token_ = token; });
}

// Reads the widget directly instead of going through on_main, so it must be called on the GTK
// thread. Empty when the view is gone or has no address yet.
std::string GtkMainWindow::current_uri() {
  if (!web_view_) return {};
  const gchar* uri = webkit_web_view_get_uri(web_view_);
  return uri ? uri : "";
}

// Must run on the GTK thread, as it answers at once. None means the window no longer exists.
std::optional<bool> GtkMainWindow::is_focused() {
  if (!window_) return std::nullopt;
  return gtk_window_is_active(window_) != FALSE;
}

void GtkMainWindow::request_attention() {
  // The hint stays set until on_focus_in clears it.
  on_main([](GtkMainWindow& self) { gtk_window_set_urgency_hint(self.window_, TRUE); });
}

void GtkMainWindow::set_badge_count(std::optional<std::int64_t> count) {
  // Does not use on_main, because the badge belongs to the launcher entry and can be updated even
  // after the window is gone.
  std::weak_ptr<notifications::freedesktop::LauncherEntry> weak = launcher_;
  invoke_on_main([weak, count] {
    if (auto launcher = weak.lock()) launcher->set_count(count);
  });
}

// Returning TRUE tells WebKit that the decision was made here; FALSE leaves response checks to its
// default handling. A navigation goes ahead only if its address parses and on_navigation accepts
// it, so a missing callback refuses everything.
gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  try {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const auto url = url::parse(uri_of(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // Refused here, so the engine never follows up with a "create" for it.
      if (url && self->spec_.on_new_window) self->spec_.on_new_window(*url);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    const bool allow = url && self->spec_.on_navigation && self->spec_.on_navigation(*url);
    if (allow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
  } catch (...) {
    // An exception must not travel through WebKit's C frames, and a callback that failed counts as
    // a refusal.
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Passes the address to the same callback as a new-window decision. Returning null tells WebKit
// that no view was created.
GtkWidget* GtkMainWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  try {
    const auto url = url::parse(uri_of(action));
    if (url && self->spec_.on_new_window) self->spec_.on_new_window(*url);
  } catch (...) {
  }
  return nullptr;
}

void GtkMainWindow::on_title(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // The handler is told of title changes only; a title that is unset arrives as an empty string.
  if (!self->web_view_ || !self->spec_.on_title_changed) return;
  const gchar* title = webkit_web_view_get_title(self->web_view_);
  try {
    self->spec_.on_title_changed(*self, title ? title : "");
  } catch (...) {
  }
}

// Camera, microphone and device-list requests are granted only while the view's current address
// has the origin given in media_origin. Screen capture, other kinds of request and failures are
// denied.
gboolean GtkMainWindow::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  bool allow = false;
  try {
    const bool media = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
                       !webkit_user_media_permission_is_for_display_device(
                           WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
    if (media || WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
      const auto current = url::parse(self->current_uri());
      allow = current && current->origin() == self->spec_.media_origin;
    }
  } catch (...) {
    allow = false;
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // Each request has been answered by now, so WebKit must not apply its own default.
  return TRUE;
}

gboolean GtkMainWindow::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // Keeps only the modifiers that matter for shortcuts, so Num Lock or Caps Lock does not block
  // one. The comparisons are exact: Ctrl+Shift+Q is not Ctrl+Q and goes on to the page.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  // With Caps Lock on, the key value arrives as an upper-case letter.
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (mods == GDK_CONTROL_MASK && key == GDK_KEY_q) {
    g_application_quit(G_APPLICATION(self->app_));
    return TRUE;
  }
  if (mods == GDK_CONTROL_MASK && key == GDK_KEY_w) {
    gtk_window_close(self->window_);
    return TRUE;
  }
  if (mods == 0 && key == GDK_KEY_F11) {
    if (self->fullscreen_) {
      gtk_window_unfullscreen(self->window_);
    } else {
      gtk_window_fullscreen(self->window_);
    }
    return TRUE;
  }
  return FALSE;
}

gboolean GtkMainWindow::on_focus_in(GtkWidget* widget, GdkEventFocus*, gpointer) {
  gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
  return FALSE;
}

gboolean GtkMainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Follows the state the window system reports instead of what F11 asked for, so the next F11
  // toggles correctly even if something else changed the mode.
  static_cast<GtkMainWindow*>(data)->fullscreen_ =
      (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->forget_widgets();
}

void GtkMainWindow::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (webkit_download_get_web_view(download) != self->web_view_) return;
  // No user data is passed, so the handler does not depend on the window, and a download may
  // outlive it.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

gboolean GtkMainWindow::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  // GLib returns null when no download folder is configured; the fallback is then Downloads in the
  // home directory.
  const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string dir;
  if (special) {
    dir = special;
  } else {
    gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    dir = fallback;
    g_free(fallback);
  }
  g_mkdir_with_parents(dir.c_str(), 0700);
  const std::string path = unique_path(dir, safe_file_name(suggested));
  if (path.empty()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // Covers the gap between the check in unique_path and the moment WebKit creates the file: if one
  // appears in between, it is not replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

}  // namespace brindel::gtk

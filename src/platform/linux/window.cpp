// The main window and its web view: building them, their lifetime, and the requests
// other threads make of them.
#include "platform/linux/main_window.hpp"

#include "platform/linux/main_loop.hpp"
#include "platform/linux/rendering.hpp"
#include "platform/linux/spelling.hpp"

namespace brindel::gtk {

// The object is owned by a shared_ptr before build() runs, because on_main() reaches it through
// weak_from_this(). If either widget is missing, `self` is dropped on return, and the destructor
// destroys a window that was already made.
Result<std::shared_ptr<GtkMainWindow>> GtkMainWindow::create(
    GtkApplication* app, platform::WindowSpec spec,
    std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher, WebKitWebContext* context) {
  std::shared_ptr<GtkMainWindow> self(new GtkMainWindow());
  self->context_ = GObjectPtr<WebKitWebContext>::ref(context);
  self->spec_ = std::move(spec);
  self->launcher_ = std::move(launcher);
  self->build(app);
  if (!self->window_ || !self->web_view_) return Error{"cannot create the main window"};
  return self;
}

// The order matters. The widgets come first because the handlers attach to them, and the handlers
// come before the load so that they hear the first page's signals.
void GtkMainWindow::build(GtkApplication* app) {
  app_ = app;
  build_window();
  build_web_view();
  connect_page_handlers();
  connect_input_handlers();  // first of the window's key handlers: it hears every key
  connect_window_handlers();
  connect_sandbox_handlers();
  connect_download_handlers();
  connect_recovery_handlers();
  connect_responsiveness_handlers();
  connect_dialog_handlers();
  // Until this is set, is_focused() answers nullopt.
  alive_ = true;

  const WindowEntry& entry = spec_.entry;
  if (entry.maximized) gtk_window_maximize(window_);
  if (entry.fullscreen) gtk_window_fullscreen(window_);
  webkit_web_view_load_uri(web_view_, spec_.start_url.c_str());
  // Taken by hand, so current_uri() has an answer before the page reports a change.
  set_uri_snapshot(webkit_web_view_get_uri(web_view_));
  if (entry.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

void GtkMainWindow::build_window() {
  const WindowEntry& entry = spec_.entry;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (app_) gtk_window_set_application(window_, app_);
  gtk_window_set_title(window_, entry.title.c_str());
  gtk_window_set_default_size(window_, entry.width, entry.height);
  GdkGeometry geometry{};
  geometry.min_width = entry.min_width;
  geometry.min_height = entry.min_height;
  int hints = GDK_HINT_MIN_SIZE;
  // A limit counts only when both sides are given: a max_width of 1200 with no max_height leaves
  // just the minimum in force.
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
  // Needs both coordinates. Wayland lets no client place its own toplevel, so there this changes
  // nothing.
  if (entry.x && entry.y) gtk_window_move(window_, *entry.x, *entry.y);
  if (entry.visible_on_all_workspaces) gtk_window_stick(window_);

  // With no destroy function given, the pixbuf borrows the pixels instead of copying them, so they
  // must outlive it. A row is four bytes per pixel: an icon 64 wide would need a stride of 256.
  icon_ = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      reinterpret_cast<const guchar*>(window_icon_rgba().data()), GDK_COLORSPACE_RGB, TRUE, 8,
      kWindowIconSize, kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr));
  if (icon_) gtk_window_set_icon(window_, icon_.get());
}

void GtkMainWindow::build_web_view() {
  content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (std::string_view source : spec_.scripts) {
    // A string_view need not end in a null byte, which WebKit's C call relies on, hence the copy.
    // The manager takes its own reference to the script, and g_autoptr drops ours at the end of
    // each turn.
    const std::string text(source);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
  }
  for (std::string_view source : spec_.frame_scripts) {
    const std::string text(source);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
  }
  const RenderingChoice rendering = prepare_rendering();
  // Context and content manager can only be given at construction. Without a context of our own,
  // the view uses WebKit's default one.
  web_view_ = context_ ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                      "user-content-manager", content_manager_.get(), nullptr))
                       : WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content_manager_.get()));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  apply_rendering(settings, rendering);
  // window.open must reach the new-window handler even without a user gesture; the
  // handler never opens a window.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The context is asked of the view, not read from context_, so this also works when the default
  // one is in use.
  enable_spell_checking(webkit_web_view_get_context(web_view_));
  // The bar that tells why the chat is not there sits above the page.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), build_page_bar(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
}

// Callbacks receive a bare `this`, so no connection may outlive the object; the destructor and
// forget_widgets() both clear the list. GLib calls a signal's handlers in the order they were
// connected, which build() relies on.
void GtkMainWindow::connect(gpointer instance, const char* signal, GCallback callback) {
  connections_.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
}

// Connections go before the window is destroyed, or the signals of that teardown would call into a
// half-destroyed object. After forget_widgets() window_ is null and nothing is destroyed twice.
GtkMainWindow::~GtkMainWindow() {
  cancel_retry();
  stop_page_watch();
  connections_.clear();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Lets go of the widgets without destroying them. From then on requests queued through on_main()
// find window_ null and do nothing, current_uri() is empty and is_focused() gives nullopt.
void GtkMainWindow::forget_widgets() noexcept {
  alive_ = false;
  focused_ = false;
  set_uri_snapshot(nullptr);
  cancel_retry();
  stop_page_watch();
  connections_.clear();
  window_ = nullptr;
  web_view_ = nullptr;
  page_bar_ = nullptr;
}

// The lock pairs with the one in current_uri(), which other threads may call. A null address is
// stored as empty.
void GtkMainWindow::set_uri_snapshot(const gchar* uri) {
  std::lock_guard lock(uri_mutex_);
  uri_ = uri ? uri : "";
}

// Runs `f` on the main loop while the window lives. No strong reference is made here: a
// caller on another thread must never be the one that drops the last.
template <class F>
void GtkMainWindow::on_main(F f) {
  // The weak pointer is locked only once the loop runs the task, so a strong reference made here
  // also ends on the main loop.
  invoke_on_main([weak = weak_from_this(), f = std::move(f)]() mutable {
    auto self = weak.lock();
    if (self && self->window_) f(*self);
  });
}

void GtkMainWindow::unminimize() {
  on_main([](GtkMainWindow& self) { gtk_window_deiconify(self.window_); });
}

void GtkMainWindow::show() {
  on_main([](GtkMainWindow& self) { gtk_widget_show(GTK_WIDGET(self.window_)); });
}

void GtkMainWindow::focus() {
  on_main([](GtkMainWindow& self) {
    // The startup id has to be set before the window is presented to count for that request. The
    // token is cleared because it serves one activation; a later focus() without a new one just
    // presents the window.
    if (!self.activation_token_.empty()) {
      gtk_window_set_startup_id(self.window_, self.activation_token_.c_str());
      self.activation_token_.clear();
    }
    gtk_window_present(self.window_);
  });
}

void GtkMainWindow::evaluate_script(std::string script) {
  on_main([script = std::move(script)](GtkMainWindow& self) {
    // No callback is passed, so the script's result and any error it throws are dropped.
    webkit_web_view_evaluate_javascript(self.web_view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkMainWindow::set_activation_token(std::string token) {
  on_main([token = std::move(token)](GtkMainWindow& self) { self.activation_token_ = token; });
}

void GtkMainWindow::request_attention() {
  on_main([](GtkMainWindow& self) { gtk_window_set_urgency_hint(self.window_, TRUE); });
}

void GtkMainWindow::set_badge_count(std::optional<std::int64_t> count) {
  // Holds the launcher weakly and skips on_main(), so the count does not depend on window_ and is
  // dropped only when the launcher itself is gone.
  invoke_on_main([weak = std::weak_ptr(launcher_), count] {
    if (auto launcher = weak.lock()) launcher->set_count(count);
  });
}

std::string GtkMainWindow::current_uri() {
  std::lock_guard lock(uri_mutex_);
  return uri_;
}

std::optional<bool> GtkMainWindow::is_focused() {
  // nullopt means there is no window to ask about, while false means it is there without the
  // focus. Both values are read without touching GTK.
  if (!alive_) return std::nullopt;
  return focused_.load();
}

}  // namespace brindel::gtk

/*
 * Builds a GTK window around a web view and lets other threads drive it. Changes are sent to the
 * main loop with a weak reference and dropped if the window has gone by then, while the address
 * and focus are answered at once from a snapshot that signal handlers keep current. Teardown
 * begins either with GTK's destroy signal or with the destructor; both take the features away
 * first, and a null parts_.window tells every later step that the widgets are gone.
 */
#include "platform/linux/main_window.hpp"

#include "core/guard.hpp"
#include "platform/linux/main_loop.hpp"
#include "platform/linux/rendering.hpp"
#include "platform/linux/window_features.hpp"

namespace brindel::gtk {

Result<std::shared_ptr<GtkMainWindow>> GtkMainWindow::create(GtkApplication* app, platform::WindowSpec spec,
                                                             WindowServices services, WebKitWebContext* context) {
  // A shared pointer must own the object before build() runs, because build() calls
  // weak_from_this(). The private constructor rules out make_shared.
  std::shared_ptr<GtkMainWindow> self(new GtkMainWindow());
  self->spec_ = std::move(spec);
  self->parts_.services = std::move(services);
  self->build(app, context);
  if (!self->parts_.window || !self->parts_.web_view) return Error{"cannot create the main window"};
  return self;
}

void GtkMainWindow::build(GtkApplication* app, WebKitWebContext* context) {
  const WindowEntry& entry = spec_.entry;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (app) gtk_window_set_application(window, app);
  gtk_window_set_title(window, entry.title.c_str());
  // Its size, minimum and maximum are the WindowPlacement feature's, fitted to the screen.
  gtk_window_set_resizable(window, entry.resizable);
  gtk_window_set_decorated(window, entry.decorations);
  gtk_window_set_deletable(window, entry.closable);
  gtk_window_set_keep_above(window, entry.always_on_top);
  gtk_window_set_keep_below(window, entry.always_on_bottom);
  gtk_window_set_focus_on_map(window, entry.focus);
  gtk_window_set_accept_focus(window, TRUE);
  if (entry.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Moves only when both coordinates are given; a coordinate of 0 counts as given.
  if (entry.x && entry.y) gtk_window_move(window, *entry.x, *entry.y);
  if (entry.visible_on_all_workspaces) gtk_window_stick(window);
  // The pixbuf borrows the pixels and has no function to free them, so they must outlive icon_.
  // Rows are packed, four bytes to a pixel.
  icon_ = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      reinterpret_cast<const guchar*>(window_icon_rgba().data()), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
      kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr));
  if (icon_) gtk_window_set_icon(window, icon_.get());

  content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const auto add_scripts = [this](const std::vector<std::string_view>& sources, WebKitUserContentInjectedFrames frames) {
    for (std::string_view source : sources) {
      // The copy supplies the terminating null that a string_view does not promise.
      const std::string text(source);
      g_autoptr(WebKitUserScript) script = webkit_user_script_new(
          text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      // The manager keeps its own reference to the script; the local one is released at the end of
      // each turn.
      webkit_user_content_manager_add_script(content_manager_.get(), script);
    }
  };
  add_scripts(spec_.scripts, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  add_scripts(spec_.frame_scripts, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  context_ = GObjectPtr<WebKitWebContext>::ref(context);
  const RenderingChoice rendering = prepare_rendering();
  WebKitWebView* web_view =
      context_ ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                              "user-content-manager", content_manager_.get(), nullptr))
               : WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content_manager_.get()));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  apply_rendering(settings, rendering);
  // window.open must reach the new-window handler even without a user gesture; the
  // handler never opens a window.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

  // Bars of the features above the page.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* top_slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), top_slot, FALSE, FALSE, 0);
  // The page takes all spare height, while the slot above it gets only what its bars ask for.
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  parts_.app = app;
  parts_.window = window;
  parts_.web_view = web_view;
  parts_.top_slot = GTK_BOX(top_slot);
  parts_.spec = &spec_;
  // A weak handle, so the parts held by this object do not keep it alive.
  parts_.handle = weak_from_this();
  // What matters is whether this object still exists, not the value it holds; detach_features()
  // drops it.
  attached_ = std::make_shared<const bool>(true);
  parts_.attached = attached_;
  // Comes after all parts are filled in, since features use them in their constructors: PageBar
  // packs itself into top_slot and PageClose connects to web_view.
  features_ = std::make_unique<WindowFeatures>(parts_);

  // Connected before the load and the first show, so that early address and focus changes reach
  // the snapshot.
  connections_.connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  connections_.connect(window, "notify::is-active", G_CALLBACK(on_active), this);
  connections_.connect(window, "destroy", G_CALLBACK(on_destroy), this);
  connections_.connect(web_view, "notify::uri", G_CALLBACK(on_uri), this);
  alive_ = true;

  if (entry.maximized) gtk_window_maximize(window);
  if (entry.fullscreen) gtk_window_fullscreen(window);
  webkit_web_view_load_uri(web_view, spec_.start_url.c_str());
  // Gives current_uri() an answer straight away, without waiting for a change signal.
  set_uri_snapshot(webkit_web_view_get_uri(web_view));
  if (entry.visible) gtk_widget_show_all(GTK_WIDGET(window));
}

GtkMainWindow::~GtkMainWindow() {
  detach_features();
  // Cleared before the widget is destroyed, because destruction emits "destroy", whose handler
  // works on this object. If GTK destroyed the window earlier, parts_.window is already null and
  // nothing is destroyed twice.
  connections_.clear();
  if (parts_.window) gtk_widget_destroy(GTK_WIDGET(parts_.window));
}

void GtkMainWindow::detach_features() noexcept {
  // Dropped first, so the mark is already gone while the features are being destroyed. A second
  // call finds both pointers empty and does nothing.
  attached_.reset();
  features_.reset();
}

gboolean GtkMainWindow::on_focus_in(GtkWidget* widget, GdkEventFocus*, gpointer) {
  gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
  // FALSE lets GTK go on with its own focus handling.
  return FALSE;
}

// The focus other threads see follows GTK's own notion of the active window.
void GtkMainWindow::on_active(GObject* window, GParamSpec*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->focused_ = gtk_window_is_active(GTK_WINDOW(window)) != FALSE;
}

void GtkMainWindow::on_uri(GObject* view, GParamSpec*, gpointer data) {
  // Copying the address may throw, and an exception must not pass through GLib's C code.
  guarded([&] { static_cast<GtkMainWindow*>(data)->set_uri_snapshot(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view))); });
}

// The window goes before this object may: its features go with it, and requests that
// arrive later find no window.
void GtkMainWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  self->alive_ = false;
  self->focused_ = false;
  guarded([self] { self->set_uri_snapshot(nullptr); });
  self->detach_features();
  self->connections_.clear();
  // From here on, jobs queued by on_main() do nothing and the destructor leaves the widgets alone,
  // even if others still hold this object.
  self->parts_.window = nullptr;
  self->parts_.web_view = nullptr;
  self->parts_.top_slot = nullptr;
}

void GtkMainWindow::set_uri_snapshot(const gchar* uri) {
  std::lock_guard lock(uri_mutex_);
  uri_ = uri ? uri : "";
}

// Runs `f` on the main loop while the window lives. No strong reference is made here: a
// caller on another thread must never be the one that drops the last.
template <class F>
void GtkMainWindow::on_main(F f) {
  // The strong reference is taken when the job runs. Should it turn out to be the last, the
  // destructor then runs on the main loop, as the widgets require. The window is checked as well,
  // because the object can outlive it.
  invoke_on_main([weak = weak_from_this(), f = std::move(f)]() mutable {
    auto self = weak.lock();
    if (self && self->parts_.window) f(*self);
  });
}

void GtkMainWindow::unminimize() {
  on_main([](GtkMainWindow& self) { gtk_window_deiconify(self.parts_.window); });
}

void GtkMainWindow::show() {
  on_main([](GtkMainWindow& self) { gtk_widget_show(GTK_WIDGET(self.parts_.window)); });
}

void GtkMainWindow::focus() {
  on_main([](GtkMainWindow& self) {
    // The token has to be set before the window is presented, and it serves one request only;
    // later ones go without it until a new token arrives.
    if (!self.activation_token_.empty()) {
      gtk_window_set_startup_id(self.parts_.window, self.activation_token_.c_str());
      self.activation_token_.clear();
    }
    gtk_window_present(self.parts_.window);
  });
}

void GtkMainWindow::evaluate_script(std::string script) {
  on_main([script = std::move(script)](GtkMainWindow& self) {
    // The length is passed, so the script need not end at its first null character. With no
    // callback, its result and errors are not reported.
    webkit_web_view_evaluate_javascript(self.parts_.web_view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkMainWindow::set_activation_token(std::string token) {
  on_main([token = std::move(token)](GtkMainWindow& self) { self.activation_token_ = token; });
}

void GtkMainWindow::request_attention() {
  // The hint stays until on_focus_in() clears it.
  on_main([](GtkMainWindow& self) { gtk_window_set_urgency_hint(self.parts_.window, TRUE); });
}

void GtkMainWindow::set_badge_count(std::optional<std::int64_t> count) {
  // Needs the launcher, not the window, so a count can still be set after the window is gone. The
  // weak reference keeps a waiting job from prolonging the launcher's life.
  invoke_on_main([weak = std::weak_ptr(parts_.services.launcher), count] {
    if (auto launcher = weak.lock()) launcher->set_count(count);
  });
}

std::string GtkMainWindow::current_uri() {
  // The copy is made under the lock, as the main loop may replace the string at any moment. It is
  // empty once the window is destroyed.
  std::lock_guard lock(uri_mutex_);
  return uri_;
}

std::optional<bool> GtkMainWindow::is_focused() {
  // None means there is no window, which differs from a window without focus.
  if (!alive_) return std::nullopt;
  return focused_.load();
}

}  // namespace brindel::gtk

#pragma once
// The main window: a GTK window holding one WebKit web view, and the host of the window's
// features (window_parts.hpp says what they are given, window_features.cpp attaches them).
// The window itself keeps the widgets, the snapshot other threads read, and the operations
// the portable shell calls.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/glib/glib_ptr.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"
#include "platform/platform.hpp"

namespace brindel::gtk {

class WindowFeatures;

// Built, changed and destroyed on the main loop; the operations of platform::MainWindow
// may be called from any thread (see platform.hpp). The last reference must be dropped
// on the main loop, since dropping it destroys the widgets.
class GtkMainWindow final : public platform::MainWindow,
                            public std::enable_shared_from_this<GtkMainWindow> {
 public:
  // Main loop only. `app` may be null (a window outside an application); a null `context`
  // is the engine's default one.
  static Result<std::shared_ptr<GtkMainWindow>> create(GtkApplication* app, platform::WindowSpec spec,
                                                       WindowServices services, WebKitWebContext* context = nullptr);
  ~GtkMainWindow() override;

  void unminimize() override;
  void show() override;
  void focus() override;
  void evaluate_script(std::string script) override;
  std::string current_uri() override;
  std::optional<bool> is_focused() override;
  void request_attention() override;
  void set_badge_count(std::optional<std::int64_t> count) override;

  // The token a notification server sent with a click; the next focus request uses it.
  // Any thread.
  void set_activation_token(std::string token);

 private:
  GtkMainWindow() = default;
  void build(GtkApplication* app, WebKitWebContext* context);
  template <class F>
  void on_main(F f);
  void detach_features() noexcept;
  void set_uri_snapshot(const gchar* uri);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer);
  static void on_active(GObject*, GParamSpec*, gpointer);
  static void on_uri(GObject*, GParamSpec*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  // Main loop only from here to the snapshot.
  platform::WindowSpec spec_;
  WindowParts parts_;
  GObjectPtr<WebKitWebContext> context_;  // outlives the web view
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<GdkPixbuf> icon_;
  std::shared_ptr<const bool> attached_;  // what parts_.attached watches
  std::unique_ptr<WindowFeatures> features_;
  std::string activation_token_;
  Connections connections_;

  // The snapshot: written on the main loop as GTK reports changes, read from any thread.
  std::atomic<bool> alive_{false};
  std::atomic<bool> focused_{false};
  std::mutex uri_mutex_;
  std::string uri_;  // guarded by uri_mutex_
};

}  // namespace brindel::gtk

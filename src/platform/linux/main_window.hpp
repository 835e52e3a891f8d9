#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/dbus/launcher_entry.hpp"
#include "platform/linux/glib/glib_ptr.hpp"
#include "platform/platform.hpp"

namespace brindel::gtk {

class GtkMainWindow final : public platform::MainWindow,
                            public std::enable_shared_from_this<GtkMainWindow> {
 public:
  static Result<std::shared_ptr<GtkMainWindow>> create(GtkApplication* app, platform::WindowSpec spec,
                                                       std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher);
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
  void set_activation_token(std::string token);

 private:
  GtkMainWindow() = default;
  void build(GtkApplication* app);
  template <class F>
  void on_main(F f);
  void forget_widgets() noexcept;

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_title(GObject*, GParamSpec*, gpointer);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer);
  static gboolean on_decide_destination(WebKitDownload*, gchar*, gpointer);

  platform::WindowSpec spec_;
  std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;         // owned by GTK as a toplevel; nulled on destroy
  WebKitWebView* web_view_ = nullptr;   // owned by the window
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<GdkPixbuf> icon_;
  std::vector<SignalConnection> connections_;
  std::string activation_token_;
  bool fullscreen_ = false;
};

}  // namespace brindel::gtk

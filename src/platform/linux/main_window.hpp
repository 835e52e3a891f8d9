#pragma once
// The main window: a GTK window holding one WebKit web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/dialog_allowance.hpp"
#include "core/page_notice.hpp"
#include "core/retry_backoff.hpp"
#include "platform/linux/dbus/launcher_entry.hpp"
#include "platform/linux/dbus/shell_notices.hpp"
#include "platform/linux/glib/glib_ptr.hpp"
#include "platform/linux/sandbox_leftovers.hpp"
#include "platform/platform.hpp"

namespace brindel::gtk {

// Built, changed and destroyed on the main loop; the operations of platform::MainWindow
// may be called from any thread (see platform.hpp). The last reference must be dropped
// on the main loop, since dropping it destroys the widgets.
class GtkMainWindow final : public platform::MainWindow,
                            public std::enable_shared_from_this<GtkMainWindow> {
 public:
  // Main loop only. `app` may be null (a window outside an application); a null `context`
  // is the engine's default one.
  static Result<std::shared_ptr<GtkMainWindow>> create(GtkApplication* app, platform::WindowSpec spec,
                                                       std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher,
                                                       WebKitWebContext* context = nullptr);
  ~GtkMainWindow() override;

  void unminimize() override;
  void show() override;
  void focus() override;
  void evaluate_script(std::string script) override;
  std::string current_uri() override;
  std::optional<bool> is_focused() override;
  void request_attention() override;
  void set_badge_count(std::optional<std::int64_t> count) override;

  // Where the end of a download is told. Main loop only, before the first download.
  void set_shell_notices(std::shared_ptr<notifications::freedesktop::ShellNotices> notices);

  // The token a notification server sent with a click; the next focus request uses it.
  // Any thread.
  void set_activation_token(std::string token);

  // Hears every press of a key, a mouse button or a finger in the window, before anything
  // acts on it. Main loop only.
  void set_user_input_listener(std::function<void()> listener);

 private:
  GtkMainWindow() = default;
  // window.cpp: the widgets, their lifetime and the snapshot other threads read.
  void build(GtkApplication* app);
  void build_window();
  void build_web_view();
  template <class F>
  void on_main(F f);
  void forget_widgets() noexcept;
  void set_uri_snapshot(const gchar* uri);

  // handlers.cpp: what the page may do.
  void connect_page_handlers();
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_title(GObject*, GParamSpec*, gpointer);
  static void on_uri(GObject*, GParamSpec*, gpointer);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer);

  // keys.cpp: keys, focus, urgency, full screen.
  void connect_window_handlers();
  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer);
  static void on_active(GObject*, GParamSpec*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);
  // zoom_keys.cpp: the page's zoom from the keyboard; true when the key was a zoom key.
  bool zoom_from_key(const GdkEventKey* event);

  // user_input.cpp: the user's presses; back, forward and home from keys and buttons.
  void connect_input_handlers();
  static gboolean on_input_key(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_input_button(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_input_touch(GtkWidget*, GdkEvent*, gpointer);
  void heard_user_input() noexcept;
  bool history_from_key(const GdkEventKey* event);
  bool shows_app_page() const;

  // sandbox_leftovers.cpp: the sandbox's folders of processes that ended.
  void connect_sandbox_handlers();
  static void on_sandboxed_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void on_sandboxed_page_loaded(WebKitWebView*, WebKitLoadEvent, gpointer);

  // downloads.cpp: where downloads land.
  void connect_download_handlers();
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer);
  static gboolean on_decide_destination(WebKitDownload*, gchar*, gpointer);

  // recovery.cpp: the page comes back after its process died or its load failed.
  void connect_recovery_handlers();
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void on_network_changed(GNetworkMonitor*, gboolean, gpointer);
  void schedule_retry(std::string uri);
  void start_retry_timer();
  void retry_now();
  void cancel_retry() noexcept;
  // F5, Ctrl+R; Ctrl+Shift+R bypasses the cache.
  void reload_page(bool bypass_cache);

  // page_bar.cpp: the bar above the page that says why the chat is not there.
  GtkWidget* build_page_bar();
  void show_page_notice(notices::PageProblem problem, std::string reason = {});
  void hide_page_notice() noexcept;
  // Hides the bar when it tells of a page that was due to come back (it has).
  void page_came_back() noexcept;
  void update_page_notice();
  static void on_page_bar_response(GtkInfoBar*, gint, gpointer);

  // responsiveness.cpp: a page that stops answering is restarted, by F5 or after a while.
  void connect_responsiveness_handlers();
  static void on_responsive_changed(GObject*, GParamSpec*, gpointer);
  static void on_page_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  void probe_page();
  void update_responsiveness();
  void forget_responsiveness() noexcept;
  // Closes the page's dialogs and stops every timer of the watch and the bar.
  void stop_page_watch() noexcept;
  // Ends the web process and loads the app page in a new one; `by_user` says nothing need
  // be told.
  void restart_page(bool by_user);
  void restart_page_soon();

  // dialogs.cpp: the page's script and print dialogs, which never hold the user.
  void connect_dialog_handlers();
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_dialog_key(GtkWidget*, GdkEventKey*, gpointer);
  static void on_script_dialog_response(GtkDialog*, gint, gpointer);
  void show_script_dialog(WebKitScriptDialog* dialog);
  void finish_script_dialog(gint response) noexcept;
  void run_print_dialog(WebKitPrintOperation* operation);
  // Answers an open script dialog as cancelled and closes the print dialog; true when one
  // was open.
  bool close_dialogs() noexcept;
  // A click or key of the user reached the page.
  void note_user_activation(const GdkEventKey* key);

  void connect(gpointer instance, const char* signal, GCallback callback);

  // Main loop only from here to the snapshot.
  platform::WindowSpec spec_;
  std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher_;
  std::shared_ptr<notifications::freedesktop::ShellNotices> notices_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;         // owned by GTK as a toplevel; nulled on destroy
  WebKitWebView* web_view_ = nullptr;   // owned by the window
  GObjectPtr<WebKitWebContext> context_;  // outlives the web view
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<GdkPixbuf> icon_;
  std::vector<SignalConnection> connections_;
  std::string activation_token_;
  std::function<void()> user_input_listener_;
  SandboxSweep sandbox_sweep_;
  bool fullscreen_ = false;
  RetryBackoff backoff_;
  std::string retry_uri_;  // the page to bring back; empty while none is due
  RetryBackoff::Delay retry_delay_{};
  guint retry_source_ = 0;  // the timer of the due retry, once it runs
  RetryBackoff::Clock::time_point retry_due_{};  // when retry_source_ fires
  // After a failed load the engine loads its error text in a load of its own; a retry
  // started before that one ends would be replaced by it.
  enum class ErrorText { None, Due, Loading } error_text_ = ErrorText::None;

  GtkWidget* page_bar_ = nullptr;  // owned by the window, as are its label and button
  GtkWidget* page_bar_label_ = nullptr;
  GtkWidget* page_bar_button_ = nullptr;
  std::optional<notices::PageProblem> page_notice_;  // what the bar shows, if shown
  std::string page_notice_reason_;
  guint page_bar_tick_ = 0;  // counts down while the bar shows a time

  // Unresponsive: the engine says so, or the probe (a script run in the page) has waited
  // too long for its answer; the engine looks only while it waits for the page itself.
  bool engine_unresponsive_ = false;
  bool probe_overdue_ = false;
  std::optional<RetryBackoff::Clock::time_point> probe_sent_;
  unsigned probe_id_ = 0;  // answers to an older probe are dropped
  guint probe_source_ = 0;
  bool page_committed_ = false;  // the current web process shows a document
  std::optional<RetryBackoff::Clock::time_point> unresponsive_since_;
  // The user asked for a reload that the page has not started yet.
  bool reload_pending_ = false;
  guint restart_source_ = 0;

  struct ScriptDialogUnref {
    void operator()(WebKitScriptDialog* dialog) const noexcept { webkit_script_dialog_unref(dialog); }
  };
  dialogs::ScriptDialogAllowance script_dialogs_;
  dialogs::PrintAllowance print_;
  std::unique_ptr<WebKitScriptDialog, ScriptDialogUnref> script_dialog_;  // the one waiting for the user
  GtkWidget* script_dialog_widget_ = nullptr;
  GtkWidget* script_dialog_entry_ = nullptr;  // a prompt's text field
  GtkWidget* print_dialog_ = nullptr;  // while the print dialog runs

  // The snapshot: written on the main loop as GTK reports changes, read from any thread.
  std::atomic<bool> alive_{false};
  std::atomic<bool> focused_{false};
  std::mutex uri_mutex_;
  std::string uri_;  // guarded by uri_mutex_
};

}  // namespace brindel::gtk

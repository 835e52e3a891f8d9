// The app page comes back by itself: after its web process died (crash, memory limit,
// killed) and after a load failed for want of the server or the network. Retries follow
// the core's back-off so a page that keeps failing never makes the shell spin, and a
// network that comes back is tried at once. The engine's own error text stays on screen
// meanwhile: the shell carries no page of its own.
#include <string>
#include <utility>

#include "core/guard.hpp"
#include "core/url/url.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

// Failures that are someone's decision rather than a fault: nothing to retry, and the
// engine shows no error text for them.
bool deliberate(const GError* error) {
  if (!error) return true;
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR;
}

bool same_origin(const std::string& a, const std::string& b) {
  const auto ua = url::parse(a);
  const auto ub = url::parse(b);
  return ua && ub && ua->origin() == ub->origin();
}

}  // namespace

void GtkMainWindow::connect_recovery_handlers() {
  connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated));
  connect(web_view_, "load-failed", G_CALLBACK(on_load_failed));
  connect(web_view_, "load-changed", G_CALLBACK(on_load_changed));
  connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed));
}

void GtkMainWindow::on_web_process_terminated(WebKitWebView* view,
                                              WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // Only the shell ends a web process by the API, and loads the app page itself then.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  guarded([&] {
    self->close_dialogs();
    self->forget_responsiveness();
    const gchar* shown = webkit_web_view_get_uri(view);
    self->error_text_ = ErrorText::None;  // nothing will be shown in the dead process's place
    self->schedule_retry(shown && *shown ? shown : self->spec_.start_url);
    self->start_retry_timer();
    self->show_page_notice(notices::PageProblem::ProcessEnded,
                           reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "It used more memory than allowed" : "");
  });
}

gboolean GtkMainWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                       GError* error, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  guarded([&] {
    if (deliberate(error) || !failing_uri) return;
    self->error_text_ = ErrorText::Due;
    self->reload_pending_ = false;
    // Pages of other sites are the user's to reload, as in a browser.
    if (same_origin(failing_uri, self->spec_.start_url)) {
      self->schedule_retry(failing_uri);
      self->show_page_notice(notices::PageProblem::CannotReach, error->message ? error->message : "");
    }
  });
  return FALSE;  // the engine shows its error text
}

void GtkMainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  guarded([&] {
    if (event == WEBKIT_LOAD_STARTED && self->error_text_ == ErrorText::Due) {
      self->error_text_ = ErrorText::Loading;
    } else if (event == WEBKIT_LOAD_FINISHED && self->error_text_ == ErrorText::Loading) {
      self->error_text_ = ErrorText::None;
      self->start_retry_timer();
    } else if (event == WEBKIT_LOAD_FINISHED && self->error_text_ == ErrorText::None) {
      self->backoff_.page_up(RetryBackoff::Clock::now());
      if (self->retry_uri_.empty()) self->page_came_back();
    }
  });
}

void GtkMainWindow::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (!available || self->retry_uri_.empty()) return;
  guarded([self] {
    if (self->error_text_ == ErrorText::None) {
      self->retry_now();
    } else {
      self->retry_delay_ = RetryBackoff::Delay{0};  // as soon as the error text is up
    }
  });
}

void GtkMainWindow::schedule_retry(std::string uri) {
  if (!web_view_ || !retry_uri_.empty()) return;  // one failure, one attempt
  retry_delay_ = backoff_.failed(RetryBackoff::Clock::now());
  retry_uri_ = std::move(uri);
}

void GtkMainWindow::start_retry_timer() {
  if (retry_uri_.empty() || retry_source_) return;
  retry_due_ = RetryBackoff::Clock::now() + retry_delay_;
  retry_source_ = g_timeout_add(
      static_cast<guint>(retry_delay_.count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<GtkMainWindow*>(data);
        self->retry_source_ = 0;
        guarded([self] { self->retry_now(); });
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkMainWindow::retry_now() {
  cancel_retry();
  if (!web_view_ || retry_uri_.empty()) return;
  const std::string uri = std::exchange(retry_uri_, {});
  error_text_ = ErrorText::None;
  webkit_web_view_load_uri(web_view_, uri.c_str());
}

void GtkMainWindow::cancel_retry() noexcept {
  if (retry_source_) g_source_remove(std::exchange(retry_source_, 0U));
}

void GtkMainWindow::reload_page(bool bypass_cache) {
  if (!web_view_) return;
  guarded([this, bypass_cache] {
    close_dialogs();
    // The user is leaving this page load: whatever it still asks is answered at once.
    script_dialogs_.stop();
    if (page_notice_ == notices::PageProblem::Restarted) hide_page_notice();
    if (unresponsive_since_) {
      restart_page(true);  // a reload would wait behind the page's own script
    } else if (!retry_uri_.empty() && error_text_ == ErrorText::None) {
      retry_now();  // the page due to come back, not the error text
      update_page_notice();
    } else {
      // Should the page not start it, the engine soon calls it unresponsive.
      reload_pending_ = true;
      if (bypass_cache) {
        webkit_web_view_reload_bypass_cache(web_view_);
      } else {
        webkit_web_view_reload(web_view_);
      }
    }
  });
}

}  // namespace brindel::gtk

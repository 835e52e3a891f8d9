// A page that stops answering (an endless loop, a script that never yields) can always be
// recovered: F5 or Ctrl+R on it ends its web process and loads the app page in a new one,
// and one that stays unresponsive for 30 s is restarted by the shell, with a word in the
// bar. The engine notices only while it waits for the page (input, a reload), so a probe,
// a script run in the page now and then, notices a page that hangs while nobody uses it.
#include <memory>

#include "core/guard.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

// A page that hangs is noticed within two rounds: the probe of the next round is overdue
// by the round after (the wait is a little shorter than a round, as the rounds of a
// timer in whole seconds drift).
constexpr guint kProbeSeconds = 10;
constexpr std::chrono::seconds kProbeOverdue{8};

struct ProbeReply {
  std::weak_ptr<GtkMainWindow> window;
  unsigned id;
};

}  // namespace

void GtkMainWindow::connect_responsiveness_handlers() {
  connect(web_view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed));
  connect(web_view_, "load-changed", G_CALLBACK(on_page_load_changed));
  probe_source_ = g_timeout_add_seconds(
      kProbeSeconds,
      [](gpointer data) -> gboolean {
        guarded([data] { static_cast<GtkMainWindow*>(data)->probe_page(); });
        return G_SOURCE_CONTINUE;
      },
      this);
}

void GtkMainWindow::on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (!self->web_view_) return;
  guarded([self] {
    self->engine_unresponsive_ = !webkit_web_view_get_is_web_process_responsive(self->web_view_);
    self->update_responsiveness();
  });
}

void GtkMainWindow::on_page_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  guarded([&] {
    if (event == WEBKIT_LOAD_STARTED) self->reload_pending_ = false;
    if (event == WEBKIT_LOAD_COMMITTED) {
      self->page_committed_ = true;
      // A question of the page that went is moot.
      self->finish_script_dialog(GTK_RESPONSE_CANCEL);
      self->script_dialogs_.page_loaded();
    }
  });
}

void GtkMainWindow::probe_page() {
  if (!web_view_ || !page_committed_) return;
  const auto now = RetryBackoff::Clock::now();
  // A page waiting on a dialog of the user's is not hung; its clock starts over after.
  if (script_dialog_ || print_dialog_) {
    if (probe_sent_) probe_sent_ = now;
    return;
  }
  if (probe_sent_) {
    if (!probe_overdue_ && now - *probe_sent_ >= kProbeOverdue) {
      probe_overdue_ = true;
      update_responsiveness();
    }
    return;
  }
  probe_sent_ = now;
  auto* reply = new ProbeReply{weak_from_this(), ++probe_id_};
  webkit_web_view_evaluate_javascript(
      web_view_, "0", 1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ProbeReply> reply(static_cast<ProbeReply*>(data));
        // The answer, or the error of a page that went: either way it is not hung.
        g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        auto self = reply->window.lock();
        if (!self || reply->id != self->probe_id_) return;
        guarded([&self] {
          self->probe_sent_.reset();
          if (self->probe_overdue_) {
            self->probe_overdue_ = false;
            self->update_responsiveness();
          }
        });
      },
      reply);
}

void GtkMainWindow::update_responsiveness() {
  const bool unresponsive = engine_unresponsive_ || probe_overdue_;
  if (unresponsive && !unresponsive_since_) {
    unresponsive_since_ = RetryBackoff::Clock::now();
    if (reload_pending_) {
      restart_page_soon();  // the user asked already
      return;
    }
    show_page_notice(notices::PageProblem::NotResponding);
  } else if (!unresponsive && unresponsive_since_) {
    unresponsive_since_.reset();
    if (page_notice_ == notices::PageProblem::NotResponding) hide_page_notice();
  }
}

void GtkMainWindow::forget_responsiveness() noexcept {
  engine_unresponsive_ = false;
  probe_overdue_ = false;
  probe_sent_.reset();
  ++probe_id_;
  page_committed_ = false;
  unresponsive_since_.reset();
  reload_pending_ = false;
}

void GtkMainWindow::stop_page_watch() noexcept {
  close_dialogs();
  if (probe_source_) g_source_remove(std::exchange(probe_source_, 0U));
  if (restart_source_) g_source_remove(std::exchange(restart_source_, 0U));
  if (page_bar_tick_) g_source_remove(std::exchange(page_bar_tick_, 0U));
}

void GtkMainWindow::restart_page(bool by_user) {
  if (!web_view_) return;
  if (restart_source_) g_source_remove(std::exchange(restart_source_, 0U));
  close_dialogs();
  cancel_retry();
  retry_uri_.clear();
  error_text_ = ErrorText::None;
  forget_responsiveness();
  // The termination this reports is ours (by the API) and brings no retry of its own.
  webkit_web_view_terminate_web_process(web_view_);
  webkit_web_view_load_uri(web_view_, spec_.start_url.c_str());
  if (by_user) {
    hide_page_notice();
  } else {
    show_page_notice(notices::PageProblem::Restarted);
  }
}

// From inside an engine callback that is waiting for an answer, the process is not ended
// under its feet.
void GtkMainWindow::restart_page_soon() {
  if (restart_source_) return;
  restart_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<GtkMainWindow*>(data);
        self->restart_source_ = 0;
        guarded([self] { self->restart_page(true); });
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace brindel::gtk

/*
 * Keeps the page alive by feeding what happens to it (process ends, load events and failures,
 * certificate errors, network changes, dialogs, probe answers) into the state machine `life_`.
 * Most inputs come back as a step, which carry_out performs on the web view, the dialogs or the
 * browser. Each step ends in refresh, which sets the notice bar and the one-shot timer from the
 * new state, so that timer brings the next step without an outside event. Certificate details
 * travel separately: the TLS handler stores them in `certificate_` and the load failure that
 * follows consumes them.
 */
#include "platform/linux/page_recovery.hpp"

#include <memory>
#include <string>

#include "core/guard.hpp"
#include "core/url/url.hpp"

namespace brindel::gtk {
namespace {

using page_life::Clock;

// Failures that are someone's decision rather than a fault: nothing to retry, and the
// engine shows no error text for them.
bool deliberate(const GError* error) {
  // A failure without an error object counts as deliberate, which also keeps the dereference of
  // `error` below from meeting null.
  if (!error) return true;
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR;
}

// The shell's navigation policy stopped the load where it led: a redirect to a page the
// window does not show.
bool refused_by_policy(const GError* error) {
  return error && g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

// The flags are a bit set, so one certificate can have several troubles: expired together with
// unknown CA sets both `expired` and `unknown_issuer`.
notices::CertificateTrouble trouble_of(GTlsCertificateFlags flags) {
  notices::CertificateTrouble trouble;
  trouble.unknown_issuer = (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0;
  trouble.wrong_name = (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0;
  trouble.not_yet_valid = (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) != 0;
  trouble.expired = (flags & G_TLS_CERTIFICATE_EXPIRED) != 0;
  trouble.revoked = (flags & G_TLS_CERTIFICATE_REVOKED) != 0;
  trouble.insecure_algorithm = (flags & G_TLS_CERTIFICATE_INSECURE) != 0;
  trouble.other = (flags & G_TLS_CERTIFICATE_GENERIC_ERROR) != 0;
  return trouble;
}

// A reason the switch does not list, such as one a newer engine adds, falls through to Crashed.
page_life::Ended ended_by(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return page_life::Ended::ExceededMemory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      // Only the shell ends a web process by the API, and loads the app page itself then.
      return page_life::Ended::ByShell;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return page_life::Ended::Crashed;
}

// Carries one probe to its answer, which may arrive after the recovery is gone: `recovery` may be
// used only while `attached` has not expired.
struct ProbeReply {
  std::weak_ptr<const void> attached;
  PageRecovery* recovery;
  unsigned id;
};

}  // namespace

PageRecovery::PageRecovery(WindowParts& parts, PageBar& bar, PageDialogs& dialogs)
    : parts_(parts), bar_(bar), dialogs_(dialogs), life_(parts.spec->start_url) {
  connections_.connect(parts_.web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  connections_.connect(parts_.web_view, "load-failed", G_CALLBACK(on_load_failed), this);
  connections_.connect(parts_.web_view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  connections_.connect(parts_.web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  connections_.connect(parts_.web_view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
  connections_.connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), this);
  bar_.on_response([this](PageBar::Response response) {
    if (response == PageBar::Response::Action) {
      carry_out(life_.notice_action(Clock::now()));
    } else {
      // Dismissing yields no step, so the bar and the timer are refreshed here; the other branch
      // gets that from carry_out.
      life_.notice_dismissed();
      refresh();
    }
  });
  dialogs_.observe(this);
  probe_rounds_.every(page_life::kProbeRound, [this] { probe(); });
}

// The dialogs and the bar hold callbacks into this object, so both must still exist here and let
// go of it before it goes.
PageRecovery::~PageRecovery() {
  dialogs_.observe(nullptr);
  bar_.on_response(nullptr);
}

void PageRecovery::reload(bool bypass_cache) { carry_out(life_.reload(Clock::now(), bypass_cache)); }

void PageRecovery::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                             gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  guarded([&] {
    const gchar* shown = webkit_web_view_get_uri(view);
    self->carry_out(self->life_.process_ended(Clock::now(), ended_by(reason), shown ? shown : ""));
  });
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                      gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  guarded([&] {
    page_life::Failure failure{deliberate(error), error && error->message ? error->message : ""};
    // The policy interruption belongs to the policy error domain, so such a failure is marked both
    // deliberate and refused.
    failure.refused = refused_by_policy(error);
    const std::string uri = failing_uri ? failing_uri : "";
    // The stored trouble is attached only when it was reported for the same address. It is dropped
    // either way, so a certificate error for one address never colours a later failure of another.
    if (self->certificate_ && self->certificate_->first == uri) failure.certificate = self->certificate_->second;
    self->certificate_.reset();
    self->carry_out(self->life_.load_failed(Clock::now(), uri, failure));
  });
  return FALSE;  // the engine shows its error text
}

// Comes just before the load's "load-failed": what the engine found wrong goes with it.
// Nothing here ever lets the page load despite it.
gboolean PageRecovery::on_tls_errors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                     gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  guarded([&] { self->certificate_.emplace(failing_uri ? failing_uri : "", trouble_of(errors)); });
  return FALSE;  // on to "load-failed", and the engine's error text
}

void PageRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  guarded([&] {
    // Stays empty for a redirect, which is no stage the state machine is told of.
    std::optional<page_life::Load> load;
    if (event == WEBKIT_LOAD_STARTED) load = page_life::Load::Started;
    if (event == WEBKIT_LOAD_COMMITTED) load = page_life::Load::Committed;
    if (event == WEBKIT_LOAD_FINISHED) load = page_life::Load::Finished;
    const gchar* shown = webkit_web_view_get_uri(view);
    if (load) self->carry_out(self->life_.load_changed(Clock::now(), *load, shown ? shown : ""));
  });
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  // Losing the network is ignored; only its return can prompt a step.
  if (!available) return;
  auto* self = static_cast<PageRecovery*>(data);
  guarded([self] { self->carry_out(self->life_.network_available(Clock::now())); });
}

void PageRecovery::on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  guarded([self] {
    const bool responsive = webkit_web_view_get_is_web_process_responsive(self->parts_.web_view) != FALSE;
    self->carry_out(self->life_.engine_responsive(Clock::now(), responsive));
  });
}

// Arrives before PageDialogs decides whether to show the dialog, so a step that stops the page's
// dialogs already applies to this very request.
void PageRecovery::dialog_requested(bool leave_page) { carry_out(life_.dialog_requested(Clock::now(), leave_page)); }

// Only records the change. Closing a dialog from carry_out leads back here, and a step carried out
// at this point would nest inside the one still running.
void PageRecovery::dialog_open(bool open) { life_.dialog_open(Clock::now(), open); }

void PageRecovery::probe() {
  const page_life::ProbeRound round = life_.probe_round(Clock::now());
  carry_out(round.step);
  // The round's step is carried out even when no probe is due; `send` holds the id of the probe to
  // send, if there is one.
  if (!round.send) return;
  auto* reply = new ProbeReply{parts_.attached, this, *round.send};
  webkit_web_view_evaluate_javascript(
      parts_.web_view, "0", 1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        // Takes ownership first, so the reply is freed on every way out, the early return
        // included.
        std::unique_ptr<ProbeReply> reply(static_cast<ProbeReply*>(data));
        g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (reply->attached.expired()) return;
        // The script's value and error are not looked at: that the call completed is the answer,
        // and the id tells which probe it belongs to.
        guarded([&] { reply->recovery->carry_out(reply->recovery->life_.probe_answered(Clock::now(), reply->id)); });
      },
      reply);
}

void PageRecovery::carry_out(const page_life::Step& step) {
  using Do = page_life::Step::Do;
  // Dialogs are dealt with before the action, so an open question is answered before the page it
  // came from is replaced.
  if (step.close_dialogs) dialogs_.close();
  if (step.stop_dialogs) dialogs_.stop_page_load();
  switch (step.action) {
    case Do::Nothing:
      break;
    case Do::Load:
      webkit_web_view_load_uri(parts_.web_view, step.uri.c_str());
      break;
    case Do::Reload:
      webkit_web_view_reload(parts_.web_view);
      break;
    case Do::ReloadBypassingCache:
      webkit_web_view_reload_bypass_cache(parts_.web_view);
      break;
    case Do::Restart:
      // Inside an engine callback that waits for an answer, the process is not ended
      // under its feet.
      if (!restart_.active()) restart_.idle([this] { restart(); });
      break;
    case Do::OpenInBrowser:
      // An address that does not parse, or a missing opener, leaves nothing to open; the refresh
      // below still runs.
      if (const auto url = url::parse(step.uri); url && parts_.services.open_in_browser) {
        parts_.services.open_in_browser(*url);
      }
      break;
  }
  refresh();
}

void PageRecovery::restart() noexcept {
  dialogs_.close();
  // The termination this reports is the shell's own and brings no retry.
  webkit_web_view_terminate_web_process(parts_.web_view);
  // Loads the app page, not the address shown before the restart.
  webkit_web_view_load_uri(parts_.web_view, life_.app_page().c_str());
}

void PageRecovery::refresh() {
  const auto now = Clock::now();
  if (const auto notice = life_.notice(now)) {
    const auto problem = life_.problem();
    // A restart that already happened is merely reported; every other problem is shown as a
    // warning.
    const bool information =
        problem == notices::PageProblem::Restarted || problem == notices::PageProblem::RestartedForMemory;
    bar_.show(*notice, information ? PageBar::Kind::Information : PageBar::Kind::Warning);
  } else {
    bar_.hide();
  }
  if (const auto next = life_.next_tick(now)) {
    // Rounded up so that the timer does not fire before the deadline: 1500.2 ms left becomes 1501
    // ms. Cut to 1500, the tick could come too early and find its work not yet due.
    tick_.once(std::chrono::ceil<std::chrono::milliseconds>(*next - now),
               [this] { carry_out(life_.tick(Clock::now())); });
  } else {
    // Nothing is due any more, so a tick armed for an earlier state must not fire.
    tick_.stop();
  }
}

}  // namespace brindel::gtk

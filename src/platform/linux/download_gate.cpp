#include "platform/linux/download_gate.hpp"

#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "core/url/url.hpp"

namespace brindel::gtk {
namespace {

// How many loads are remembered: enough for the navigation and the response of any
// download in flight, few enough to look through at every download.
constexpr std::size_t kRemembered = 64;

const gchar* request_uri(WebKitURIRequest* request) {
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

}  // namespace

DownloadGate::DownloadGate(WindowParts& parts, UserInput& input) : parts_(parts) {
  input.listen([this](const Press& press) {
    if (press.reaches_page) guard_.user_input();
  });
  connections_.connect(parts_.web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  connections_.connect(parts_.web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  connections_.connect(webkit_web_view_get_context(parts_.web_view), "download-started",
                       G_CALLBACK(on_download_started), this);
}

void DownloadGate::remember(Seen seen) {
  if (seen_.size() >= kRemembered) seen_.pop_front();
  seen_.push_back(std::move(seen));
}

gboolean DownloadGate::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
  auto* self = static_cast<DownloadGate*>(data);
  guarded([&] {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (!action) return;
      self->remember({request_uri(webkit_navigation_action_get_request(action)),
                      webkit_navigation_action_is_user_gesture(action) != FALSE, false, false});
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      self->remember({request_uri(webkit_response_policy_decision_get_request(response)), false, true,
                      webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE});
    }
  });
  // Only heard here; the page's delegate answers.
  return FALSE;
}

downloads::DownloadSource DownloadGate::source_of(const std::string& uri) {
  downloads::DownloadSource source;
  bool placed = false;  // the frame that started it is known
  for (auto it = seen_.rbegin(); it != seen_.rend(); ++it) {
    if (it->uri != uri) continue;
    if (it->response && !placed) {
      placed = true;
      // A frame's own load: of another origin, as far as anyone can tell.
      source.other_origin = !it->main_frame;
    } else if (!it->response) {
      source.user_gesture = it->gesture;
      break;
    }
  }
  if (!placed) {
    const gchar* shown = webkit_web_view_get_uri(parts_.web_view);
    const auto page = url::parse(shown ? shown : "");
    const auto address = url::parse(uri);
    // A data: address names no origin: it may come from any frame.
    source.other_origin = !page || !address || address->origin() == "null" || address->origin() != page->origin();
  }
  return source;
}

void DownloadGate::on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<DownloadGate*>(data);
  if (webkit_download_get_web_view(download) != self->parts_.web_view) return;
  const bool admitted = guarded(false, [&] {
    const auto verdict = self->guard_.admit(self->source_of(request_uri(webkit_download_get_request(download))));
    if (verdict.tell) {
      if (auto notices = self->parts_.services.notices) {
        notices->post(i18n::tr("Downloads stopped"),
                      i18n::tr("The page tried to save files without a click of yours. To save a file, click its "
                               "download link."),
                      nullptr);
      }
    }
    return verdict.admitted;
  });
  if (admitted) return;
  // Nobody else hears of it: the placer neither places nor announces it.
  g_signal_stop_emission_by_name(context, "download-started");
  webkit_download_cancel(download);
}

void DownloadGate::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<DownloadGate*>(data)->guard_.new_page();
}

}  // namespace brindel::gtk

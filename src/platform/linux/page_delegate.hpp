#pragma once
// The one place where the page's requests get their answers: where it may navigate, what
// becomes of a new window, its title, its use of devices. The decisions are the portable
// shell's (the spec's handlers) and the core's; this carries them to WebKit.
#include "core/launch_guard.hpp"
#include "platform/linux/dropped_links.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class PageDelegate final : public WindowFeature {
 public:
  PageDelegate(WindowParts& parts, DroppedLinks& drops);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_title(GObject*, GParamSpec*, gpointer);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer);

  navigation::LaunchSource source_of(WebKitNavigationAction* action, bool new_window, const url::Url* url);

  WindowParts& parts_;
  DroppedLinks& drops_;
  Connections connections_;
};

}  // namespace brindel::gtk

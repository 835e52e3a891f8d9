#pragma once
// Which downloads go ahead, under the core's rule (core/download_guard.hpp): one per press
// of the user's in the page, a few the page starts on its own, none that a frame of another
// site starts without the user's press in it; the refused are told once per page. Every
// download passes here before it is placed (download_placer.hpp), so a refused one is
// neither saved nor announced.
//
// WebKitGTK does not tell which frame started a download. What it tells on the way is
// gathered here, by address: the policy decision for a frame's response says whether the
// frame is the window's own; a navigation's decision says whether the user's gesture
// started it. Else a download's address names the document that started it, since the
// engine saves a link marked for download only from its own origin (or a blob: address it
// made), and follows one of another origin instead.
#include <chrono>
#include <deque>
#include <string>

#include "core/download_guard.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/user_input.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class DownloadGate final : public WindowFeature {
 public:
  // Before the page's delegate, which takes the navigation decisions it answers; before
  // the download placer, which places only what this lets through.
  DownloadGate(WindowParts& parts, UserInput& input);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  downloads::DownloadSource source_of(const std::string& uri);

  // What the engine told of a load on its way, newest last, a few dozen at most.
  struct Seen {
    std::string uri;
    bool gesture = false;       // a navigation: started by the user's gesture
    bool response = false;      // a response: of a frame's own load
    bool main_frame = false;    // a response: of the window's own page
  };
  void remember(Seen seen);

  WindowParts& parts_;
  downloads::DownloadGuard guard_;
  std::deque<Seen> seen_;
  Connections connections_;
};

}  // namespace brindel::gtk

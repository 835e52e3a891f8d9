#pragma once
// The page's life in the window, carried to WebKit: the core's state machine
// (core/page_life.hpp) hears what the engine reports (loads, failed loads and why they
// failed, an ended web process, responsiveness, the network's return) and says what to do; this feature does it,
// keeps the bar above the page saying what the machine says, and runs its timers: the next
// retry or restart and the bar's countdown, and the probe that notices a page that hangs
// while nobody uses it.
#include <optional>
#include <string>
#include <utility>

#include "core/page_life.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/page_bar.hpp"
#include "platform/linux/page_dialogs.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class PageRecovery final : public WindowFeature, PageDialogs::Observer {
 public:
  PageRecovery(WindowParts& parts, PageBar& bar, PageDialogs& dialogs);
  ~PageRecovery() override;

  // F5 and Ctrl+R; `bypass_cache` for Ctrl+Shift+R. On a page that does not answer this
  // ends its process and loads the app page in a new one.
  void reload(bool bypass_cache);

 private:
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static gboolean on_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void on_network_changed(GNetworkMonitor*, gboolean, gpointer);
  static void on_responsive_changed(GObject*, GParamSpec*, gpointer);
  void dialog_requested(bool leave_page) override;
  void dialog_open(bool open) override;
  void probe();
  void carry_out(const page_life::Step& step);
  void restart() noexcept;
  // The bar says what the machine says, and the timer waits for what it waits for.
  void refresh();

  WindowParts& parts_;
  PageBar& bar_;
  PageDialogs& dialogs_;
  page_life::PageLife life_;
  // What the engine found wrong with the certificate of the load about to fail, by its URI.
  std::optional<std::pair<std::string, notices::CertificateTrouble>> certificate_;
  Source tick_;
  Source probe_rounds_;
  // A restart runs once the engine callback that asked for it has returned.
  Source restart_;
  Connections connections_;
};

}  // namespace brindel::gtk

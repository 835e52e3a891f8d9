#include "platform/linux/browser_launcher.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <utility>

#include "core/i18n.hpp"
#include "core/open_in_browser.hpp"
#include "platform/linux/glib/glib_ptr.hpp"
#include "platform/linux/url_opener.hpp"

namespace brindel::gtk {

struct BrowserLauncher::State {
  std::string opener;
  std::weak_ptr<notifications::freedesktop::ShellNotices> notices;
  navigation::LaunchGuard guard;
  // When the user last pressed: the launches come from policy decisions the web process
  // sends after the click, when GTK no longer handles its event.
  guint32 press_time = GDK_CURRENT_TIME;
  // A broken opener stays broken for every click: one notice says so.
  bool opener_trouble_told = false;

  void tell(std::string summary, std::string body) {
    if (auto shown = notices.lock()) shown->post(std::move(summary), std::move(body), nullptr);
  }

  void opener_failed(const OpenerFailure& failure) {
    if (opener_trouble_told) return;
    opener_trouble_told = true;
    std::fprintf(stderr, "Brindel: links cannot open: the URL opener %s %s\n", opener.c_str(), failure.english().c_str());
    const char* pattern = nullptr;
    switch (failure.kind) {
      case OpenerFailure::Kind::Missing:
        pattern = i18n::tr("The system's URL opener {opener} is missing.");
        break;
      case OpenerFailure::Kind::NotExecutable:
        pattern = i18n::tr("The system's URL opener {opener} is not executable.");
        break;
      case OpenerFailure::Kind::CannotStart:
        pattern = i18n::tr("The system's URL opener {opener} could not be started: {reason}.");
        break;
      case OpenerFailure::Kind::ReportedFailure:
        pattern = i18n::tr("The system's URL opener {opener} reported a failure (exit status {reason}).");
        break;
    }
    tell(i18n::tr("Links cannot open in your browser"),
         i18n::fill(pattern, {{"opener", opener}, {"reason", failure.detail}}));
  }
};

namespace {

std::string kib(std::size_t bytes) {
  return i18n::fill(i18n::tr("{n} KB"), {{"n", std::to_string((bytes + 1023) / 1024)}});
}

// What the desktop's launch context made for one launch: a startup notification on X11
// (its id carries the press's time, which focus-stealing prevention compares), an
// activation token from the compositor on Wayland (for the seat's last press). As GIO's
// launchers do, a launch that fails says so, which ends the startup notification.
class Activation {
 public:
  static std::shared_ptr<Activation> for_press(const std::string& opener, guint32 press_time) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    auto context = GObjectPtr<GAppLaunchContext>::adopt(
        G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    gdk_app_launch_context_set_timestamp(GDK_APP_LAUNCH_CONTEXT(context.get()), press_time);
    // The context names the program it launches (X11 shows it while the launch runs); the
    // opener stands for the browser it starts.
    g_autofree gchar* command = g_shell_quote(opener.c_str());
    g_autoptr(GAppInfo) info = g_app_info_create_from_commandline(command, i18n::tr("Web browser"), G_APP_INFO_CREATE_NONE,
                                                                  nullptr);
    if (!info) return nullptr;
    g_autofree gchar* id = g_app_launch_context_get_startup_notify_id(context.get(), info, nullptr);
    // A compositor that makes no tokens (no xdg-activation) gives none.
    if (!id || !*id) return nullptr;
    return std::shared_ptr<Activation>(new Activation(std::move(context), id));
  }

  const std::string& token() const { return token_; }
  void failed() noexcept { g_app_launch_context_launch_failed(context_.get(), token_.c_str()); }

 private:
  Activation(GObjectPtr<GAppLaunchContext> context, std::string token)
      : context_(std::move(context)), token_(std::move(token)) {}
  GObjectPtr<GAppLaunchContext> context_;
  std::string token_;
};

}  // namespace

BrowserLauncher::BrowserLauncher(std::string opener,
                                 std::shared_ptr<notifications::freedesktop::ShellNotices> notices)
    : state_(std::make_shared<State>()) {
  state_->opener = std::move(opener);
  state_->notices = notices;
}

void BrowserLauncher::open(const url::Url& url, const navigation::LaunchSource& source) {
  if (!state_->guard.admit(source)) return;
  const std::string href(url.href());
  if (href.size() > kMaxOpenerUrlBytes) {
    state_->tell(i18n::tr("A link was not opened"),
                 i18n::fill(i18n::tr("Its address is {size} long; your browser is given addresses of up to {limit}."),
                            {{"size", kib(href.size())}, {"limit", kib(kMaxOpenerUrlBytes)}}));
    return;
  }
  // A launch with a gesture got through on a press of the user's not yet used (see the
  // guard): that press is what the browser may come forward for. The others draw on the
  // allowance of launches nobody clicked for, and bring nothing forward.
  const auto activation = source.user_gesture ? Activation::for_press(state_->opener, state_->press_time) : nullptr;
  std::weak_ptr<State> weak = state_;
  start_url_opener(
      state_->opener, href,
      [weak, activation](const OpenerFailure& why) {
        if (activation) activation->failed();
        if (auto state = weak.lock()) state->opener_failed(why);
      },
      activation ? activation->token() : std::string());
}

void BrowserLauncher::user_input() noexcept {
  state_->guard.user_input();
  const guint32 time = gtk_get_current_event_time();
  if (time != GDK_CURRENT_TIME) state_->press_time = time;
}

}  // namespace brindel::gtk

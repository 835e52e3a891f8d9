// The GTK application: one setup hook on activation, the event loop, and the process's
// exit status.
#include <glib-unix.h>
#include <libintl.h>
#include <gtk/gtk.h>

#include <csignal>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/linux/appearance.hpp"
#include "platform/linux/browser_launcher.hpp"
#include "brindel/build_settings.hpp"
#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "platform/linux/dbus/launcher_entry.hpp"
#include "platform/linux/dbus/notifier.hpp"
#include "platform/linux/main_window.hpp"
#include "platform/linux/rendering.hpp"
#include "platform/linux/state_store.hpp"
#include "platform/linux/dbus/session_bus.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/web_context.hpp"
#include "platform/linux/start/sandbox_leftovers.hpp"
#include "platform/linux/website_data.hpp"
#include "platform/platform.hpp"

namespace brindel::platform {
namespace {

// The shell's own words in the user's language: the catalogs sit where the installed layout
// puts them relative to the shell, in a build folder as in an installation. After GTK has
// set the locale from the environment.
void speak_the_users_language() {
  g_autofree gchar* shell = g_file_read_link("/proc/self/exe", nullptr);
  if (shell) {
    g_autofree gchar* folder = g_path_get_dirname(shell);
    g_autofree gchar* catalogs = g_build_filename(folder, BRINDEL_LOCALE_FROM_SHELL, nullptr);
    bindtextdomain(BRINDEL_TEXT_DOMAIN, catalogs);
  }
  bind_textdomain_codeset(BRINDEL_TEXT_DOMAIN, "UTF-8");
  i18n::set_translator(
      [](const char* text) noexcept -> const char* { return g_dgettext(BRINDEL_TEXT_DOMAIN, text); },
      [](const char* singular, const char* plural, unsigned long n) noexcept -> const char* {
        return g_dngettext(BRINDEL_TEXT_DOMAIN, singular, plural, n);
      });
}

class GtkApp final : public Application {
 public:
  GtkApp(Configuration config, SetupHook setup) : config_(std::move(config)), setup_(std::move(setup)) {}

  notifications::Notifier& notifier() override { return *notifier_; }
  const Configuration& configuration() const override { return config_; }
  // The opener is never waited for (xdg-open may keep the browser in the foreground), so
  // nothing holds a page back from launching it again and again: each press of the user
  // lets one launch through, and launches nobody asked for draw on a small allowance.
  void open_in_browser(const url::Url& url, const navigation::LaunchSource& source) override {
    if (browser_) browser_->open(url, source);
  }

  Result<std::shared_ptr<MainWindow>> build_window(WindowSpec spec) override {
    if (!web_context_) {
      const gtk::WebsiteData data = gtk::prepare_website_data(config_.bundle_identifier);
      if (!data.trouble.empty()) {
        std::fprintf(stderr, "%s\n", data.trouble.c_str());
        notices_->post(i18n::tr("Your login will not be kept"), data.trouble, nullptr);
      }
      web_context_ = gtk::make_web_context(config_.bundle_identifier, data.folders);
      if (data.trouble.empty()) data_room_ = gtk::WebsiteDataRoom::watch(config_.bundle_identifier, notices_);
    }
    gtk::WindowServices services;
    services.launcher = launcher_;
    services.notices = notices_;
    services.on_user_input = [browser = std::weak_ptr(browser_)] {
      if (auto launcher = browser.lock()) launcher->user_input();
    };
    services.state = state_;
    // A click on the shell's own button is the user's press, and the launch is its own:
    // the browser comes forward for it.
    services.open_in_browser = [browser = std::weak_ptr(browser_)](const url::Url& url) {
      auto launcher = browser.lock();
      if (!launcher) return;
      launcher->user_input();
      navigation::LaunchSource source;
      source.user_gesture = true;
      launcher->open(url, source);
    };
    auto window = gtk::GtkMainWindow::create(app_.get(), std::move(spec), std::move(services), web_context_.get());
    if (!window) return window.error();
    main_window_ = *window;
    return std::shared_ptr<MainWindow>(*window);
  }

  int run() {
    // The rendering choice may set environment variables; do it while this is the only
    // thread, before GTK and GIO start theirs.
    (void)gtk::prepare_rendering();
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "Unable to start Brindel: cannot open the display\n");
      return 101;
    }
    speak_the_users_language();
    app_ = gtk::GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(config_.bundle_identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    if (!app_) {
      std::fprintf(stderr, "Unable to start Brindel: cannot create the application\n");
      return 101;
    }
    g_set_application_name(config_.product_name.c_str());
    gtk::SignalConnection activate(app_.get(), g_signal_connect(app_.get(), "activate",
                                                                G_CALLBACK(on_activate), this));
    // The end of the session (SIGTERM) or Ctrl+C in a terminal quits as Ctrl+Q does. Where
    // no key can be sent to the window (a Wayland compositor takes none from outside),
    // this is also how a script ends the shell cleanly.
    gtk::Source on_term;
    gtk::Source on_int;
    on_term.adopt(g_unix_signal_add(SIGTERM, &GtkApp::on_quit_signal, app_.get()));
    on_int.adopt(g_unix_signal_add(SIGINT, &GtkApp::on_quit_signal, app_.get()));
    const int loop_status = g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
    // Quitting writes what the window keeps, however the loop was told to end.
    if (state_) state_->flush();
    gtk::remove_sandbox_leftovers(gtk::Leftovers::All);
    if (!setup_error_.empty()) {
      std::fprintf(stderr, "Failed to setup app: %s\n", setup_error_.c_str());
      return 101;
    }
    return loop_status == 0 ? 0 : 101;
  }

 private:
  static gboolean on_quit_signal(gpointer app) {
    g_application_quit(G_APPLICATION(app));
    return G_SOURCE_CONTINUE;
  }

  static void on_activate(GtkApplication* app, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // A second launch activates this instance: bring the one window forward.
    if (self->set_up_) {
      if (auto window = self->main_window_.lock()) {
        window->unminimize();
        window->show();
        window->focus();
      }
      return;
    }
    self->set_up_ = true;
    const Status status = guarded_status(Error{"setup failed"}, [self] {
      self->connect_services();
      return self->setup_(*self);
    });
    if (!status) {
      self->setup_error_ = status.error().message.empty() ? "unknown error" : status.error().message;
      g_application_quit(G_APPLICATION(app));
    }
  }

  // Nothing of the shell's own runs before the loop reports it is ready: the session bus
  // and the services on it are set up when the setup hook is about to run.
  void connect_services() {
    const std::string desktop_entry = config_.bundle_identifier;
    bus_ = gtk::SessionBus::connect();
    appearance_ = gtk::follow_desktop_appearance(bus_);
    launcher_ = std::make_shared<notifications::freedesktop::LauncherEntry>(bus_, desktop_entry + ".desktop");
    notifier_ = std::make_unique<notifications::freedesktop::FreedesktopNotifier>(
        bus_, config_.product_name, desktop_entry, [this](const std::string& token) {
          if (auto window = main_window_.lock()) window->set_activation_token(token);
        });
    notices_ = std::make_shared<notifications::freedesktop::ShellNotices>(bus_, config_.product_name, desktop_entry);
    browser_ = std::make_shared<gtk::BrowserLauncher>(std::string(build::url_opener), notices_);
    state_ = std::make_shared<gtk::StateStore>(gtk::StateStore::path_for(config_.bundle_identifier));
  }

  Configuration config_;
  SetupHook setup_;
  gtk::GObjectPtr<GtkApplication> app_;
  std::shared_ptr<gtk::SessionBus> bus_;
  std::shared_ptr<gtk::AppearancePortal> appearance_;
  std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher_;
  std::unique_ptr<notifications::freedesktop::FreedesktopNotifier> notifier_;
  gtk::GObjectPtr<WebKitWebContext> web_context_;
  std::shared_ptr<notifications::freedesktop::ShellNotices> notices_;
  std::unique_ptr<gtk::WebsiteDataRoom> data_room_;
  std::shared_ptr<gtk::BrowserLauncher> browser_;
  std::shared_ptr<gtk::StateStore> state_;
  std::weak_ptr<gtk::GtkMainWindow> main_window_;
  std::string setup_error_;
  bool set_up_ = false;
};

}  // namespace

int run_application(Configuration config, SetupHook setup) {
  GtkApp app(std::move(config), std::move(setup));
  return app.run();
}

}  // namespace brindel::platform

#include "app/setup.hpp"

#include <memory>
#include <string>

#include "brindel/embedded_assets.hpp"
#include "core/navigation.hpp"
#include "core/notifications/click.hpp"
#include "core/notifications/title_command.hpp"

namespace brindel {
namespace {

// Title commands are honoured only while the main frame shows a page of the app origin.
bool shows_app_origin(platform::MainWindow& window, const std::string& app_origin) {
  auto current = url::parse(window.current_uri());
  return current && current->origin() == app_origin;
}

}  // namespace

Status setup_main_window(platform::Application& app) {
  const Configuration& config = app.configuration();
  auto origin = url::parse(config.app_origin);
  if (!origin) return origin.error();
  const url::Url app_origin = *origin;
  const std::string app_origin_text = app_origin.origin();

  if (config.windows.empty()) return Error{"Missing Brindel window configuration"};
  platform::WindowSpec spec;
  spec.entry = config.windows.front();
  auto start = url::parse("app", &app_origin);
  if (!start) return start.error();
  spec.start_url = start->href();
  spec.entry.url = spec.start_url;

  app.notifier().request_permission();

  spec.scripts = {embedded::script_globals, embedded::script_attachments,
                  embedded::script_integration};
  spec.frame_scripts = {embedded::script_frames};
  spec.media_origin = app_origin_text;

  // The handler owns its last unread count for as long as the window lives.
  auto title_state = std::make_shared<std::optional<notifications::TitleHandler>>();
  notifications::Notifier& notifier = app.notifier();
  spec.on_title_changed = [title_state, &notifier, app_origin_text](platform::MainWindow& window,
                                                                    std::string_view title) {
    if (!*title_state) title_state->emplace(notifier, window);
    (*title_state)->on_title_changed(title, shows_app_origin(window, app_origin_text));
  };
  // The window, once it is built: the navigation handler judges a link the user asked for
  // against the page the window shows, and shows private attachments in its preview.
  auto shown = std::make_shared<std::weak_ptr<platform::MainWindow>>();
  // The application outlives the window and so every handler.
  spec.on_navigation = [app_origin, &app, shown](const url::Url& url, const navigation::LaunchSource& source) {
    const auto window = shown->lock();
    std::string shown_origin;
    if (source.user_link && window) {
      if (auto current = url::parse(window->current_uri())) shown_origin = current->origin();
    }
    const auto decision = decide_navigation(app_origin, url, source, shown_origin);
    if (decision.open_in_browser) app.open_in_browser(url, source);
    if (decision.preview && window) window->evaluate_script(attachment_preview_script(url));
    return decision.allow;
  };
  spec.on_new_window = [app_origin, &app](const url::Url& url, const navigation::LaunchSource& source) {
    if (decide_new_window(app_origin, url).open_in_browser) app.open_in_browser(url, source);
  };

  auto window = app.build_window(std::move(spec));
  if (!window) return window.error();

  std::shared_ptr<platform::MainWindow> handle = *window;
  *shown = handle;
  notifications::set_click_handler([handle](std::string identifier) {
    handle->unminimize();
    handle->show();
    handle->focus();
    handle->evaluate_script(notifications::click_callback_script(identifier));
  });
  return Ok{};
}

}  // namespace brindel

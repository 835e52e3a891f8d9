#pragma once
// The seam between the portable shell and a desktop backend: an application with one
// setup hook and an event loop, and a main window with its web view.
//
// Threads: "main" is the thread running the event loop (run_application's caller);
// "any" is any thread, the main one included. Callbacks the backend makes (the setup
// hook, the WindowSpec handlers) run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.hpp"
#include "core/result.hpp"
#include "core/url/url.hpp"
#include "core/launch_guard.hpp"
#include "core/ports.hpp"

namespace brindel::platform {

// A handle to the main window and its web view. Every operation, the WindowControl ones
// included (is_focused, request_attention, set_badge_count), may be called from any
// thread: requests are carried to the event loop and take effect there in the order
// each thread made them; queries read a state the event loop keeps current and never touch the toolkit
// off the main thread. A request on a window that is gone is dropped. The last
// reference to the window is dropped on the main thread.
class MainWindow : public WindowControl {
 public:
  // Any thread.
  virtual void unminimize() = 0;
  // Any thread.
  virtual void show() = 0;
  // Any thread. Raises the window and gives it the focus.
  virtual void focus() = 0;
  // Any thread. Runs `script` in the main frame; its result is dropped.
  virtual void evaluate_script(std::string script) = 0;
  // Any thread. The address the main frame shows, or empty (also once the window is gone).
  [[nodiscard]] virtual std::string current_uri() = 0;
};

// Every handler runs on the main thread.
struct WindowSpec {
  WindowEntry entry;
  std::string start_url;
  // Injected into the main frame only, at document start, in this order.
  std::vector<std::string_view> scripts;
  // Injected into every frame, subframes included, at document start.
  std::vector<std::string_view> frame_scripts;
  std::function<void(MainWindow& window, std::string_view title)> on_title_changed;
  // True allows the navigation. `source` says what the engine tells of its origin.
  std::function<bool(const url::Url& url, const navigation::LaunchSource& source)> on_navigation;
  // A new window is always refused; the handler decides what else happens.
  std::function<void(const url::Url& url, const navigation::LaunchSource& source)> on_new_window;
  // The origin whose pages may use the camera and the microphone.
  std::string media_origin;
};

class Application {
 public:
  virtual ~Application() = default;
  // Main thread, as are the Notifier's own operations. The notification service of this
  // platform.
  [[nodiscard]] virtual notifications::Notifier& notifier() = 0;
  // Main thread.
  [[nodiscard]] virtual Result<std::shared_ptr<MainWindow>> build_window(WindowSpec spec) = 0;
  // Any thread: the configuration never changes during a run.
  [[nodiscard]] virtual const Configuration& configuration() const = 0;
  // Main thread. Hands the URL to the system's URL opener. Whether the caller waits for
  // the opener is the platform's: a backend whose opener may stay in the foreground
  // returns at once. A backend may refuse a launch that `source` shows nobody asked for.
  // A launch that fails is dropped.
  virtual void open_in_browser(const url::Url& url, const navigation::LaunchSource& source) = 0;
};

using SetupHook = std::function<Status(Application& app)>;

// The process's main thread, once. Builds the application and runs its event loop; the
// setup hook runs once when the loop reports it is ready. Returns the exit status.
// Start-up failures are reported and give 101.
int run_application(Configuration config, SetupHook setup);

}  // namespace brindel::platform

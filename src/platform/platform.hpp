#pragma once
// The seam between the portable shell and a desktop backend: an application with one
// setup hook and an event loop, and a main window with its web view.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.hpp"
#include "core/result.hpp"
#include "core/url/url.hpp"
#include "core/ports.hpp"
#include "core/ports.hpp"

namespace brindel::platform {

// A handle to the main window and its web view. Every request may be made from any
// thread; the backend carries it to the event loop. A request on a window that is gone
// is dropped.
class MainWindow : public WindowControl {
 public:
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual void evaluate_script(std::string script) = 0;
  // The address the main frame shows, or empty.
  [[nodiscard]] virtual std::string current_uri() = 0;
};

struct WindowSpec {
  WindowEntry entry;
  std::string start_url;
  // Injected into the main frame only, at document start, in this order.
  std::vector<std::string_view> scripts;
  std::function<void(MainWindow& window, std::string_view title)> on_title_changed;
  // True allows the navigation.
  std::function<bool(const url::Url& url)> on_navigation;
  // A new window is always refused; the handler decides what else happens.
  std::function<void(const url::Url& url)> on_new_window;
  // The origin whose pages may use the camera and the microphone.
  std::string media_origin;
};

class Application {
 public:
  virtual ~Application() = default;
  // The notification service of this platform.
  [[nodiscard]] virtual notifications::Notifier& notifier() = 0;
  [[nodiscard]] virtual Result<std::shared_ptr<MainWindow>> build_window(WindowSpec spec) = 0;
  [[nodiscard]] virtual const Configuration& configuration() const = 0;
};

using SetupHook = std::function<Status(Application& app)>;

// Builds the application and runs its event loop; the setup hook runs once when the loop
// reports it is ready. Returns the exit status. Start-up failures are reported and give 101.
int run_application(Configuration config, SetupHook setup);

}  // namespace brindel::platform

#pragma once
// The application's configuration: fixed when the shell is built, immutable for the run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel {

struct WindowEntry {
  std::string label = "main";
  std::string title = "Brindel";
  std::string url;  // a template only: the main window always loads the app's "/app" page
  int width = 1280;
  int height = 860;
  int min_width = 380;
  int min_height = 600;
  std::optional<int> max_width;
  std::optional<int> max_height;
  std::optional<int> x;  // no position: the window system places the window
  std::optional<int> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool shadow = true;
  // Off: files dragged onto the window reach the page as ordinary drag-and-drop events.
  bool native_file_drop = false;
};

struct Configuration {
  std::string product_name;
  std::string version;
  std::string bundle_identifier;
  std::string package_name;
  std::string package_description;
  std::vector<std::string> authors;
  std::string app_origin;
  std::string backend_origin;
  std::vector<WindowEntry> windows;
  std::vector<std::string> icons;
  // No local web content: every page comes from the network.
  std::vector<std::string> assets;
  // No page, the app origin included, may invoke a native command.
  std::vector<std::string> native_command_access;
};

// The configuration compiled into this build.
[[nodiscard]] Configuration default_configuration();

// The bundle's 32x32 window icon as 8-bit RGBA pixels (4,096 bytes).
[[nodiscard]] std::string_view window_icon_rgba() noexcept;
inline constexpr int kWindowIconSize = 32;

}  // namespace brindel

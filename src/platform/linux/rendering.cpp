/*
 * Decides from the machine's DRM render nodes whether WebKit keeps its accelerated defaults or
 * draws without a GPU. prepare_rendering() chains probe_rendering() into choose_rendering(), sets
 * the environment from the result and keeps it in a function-local static. apply_rendering()
 * carries the remaining part, the compositing policy, to a view's settings.
 */
#include "platform/linux/rendering.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

namespace brindel::gtk {
namespace {

// Kernel drivers that expose a render node without rendering anything themselves.
constexpr std::array<std::string_view, 2> kNonRenderingDrivers{"vgem", "vkms"};

// The link's last path component is the driver: a target ending in "drivers/i915" gives "i915". An
// unreadable link gives an empty name, which has_hardware_rendering() still accepts if the node
// opens.
std::string driver_of(const std::string& node) {
  const std::string link = "/sys/class/drm/" + node + "/device/driver";
  std::array<char, PATH_MAX> target{};
  // readlink adds no terminating zero, so the length has to come from n.
  const ssize_t n = readlink(link.c_str(), target.data(), target.size() - 1);
  if (n <= 0) return {};
  const std::string_view path(target.data(), static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool can_open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

bool has_hardware_rendering(const RenderingProbe& probe) noexcept {
  return std::any_of(probe.render_nodes.begin(), probe.render_nodes.end(), [](const RenderNode& node) {
    // One good node is enough: vgem beside an openable i915 still counts as hardware.
    return node.openable && std::find(kNonRenderingDrivers.begin(), kNonRenderingDrivers.end(), node.driver) ==
                                kNonRenderingDrivers.end();
  });
}

RenderingChoice choose_rendering(const RenderingProbe& probe) noexcept {
  if (has_hardware_rendering(probe)) return {};
  return RenderingChoice{.compositing_off = true, .dmabuf_renderer_off = true, .overlay_scrollbars_off = true};
}

RenderingProbe probe_rendering() {
  RenderingProbe probe;
  DIR* dir = opendir("/dev/dri");
  // Without the directory the node list stays empty, and choose_rendering() then turns all three
  // features off.
  if (!dir) return probe;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Passes "renderD128" but skips "card0", "." and "..".
    if (name.rfind("renderD", 0) != 0) continue;
    probe.render_nodes.push_back(RenderNode{driver_of(name), can_open("/dev/dri/" + name)});
  }
  closedir(dir);
  return probe;
}

RenderingChoice prepare_rendering() {
  static const RenderingChoice choice = [] {
    const RenderingChoice chosen = choose_rendering(probe_rendering());
    if (chosen.dmabuf_renderer_off) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    if (chosen.overlay_scrollbars_off) g_setenv("GTK_OVERLAY_SCROLLING", "0", FALSE);
    return chosen;
  }();
  return choice;
}

void apply_rendering(WebKitSettings* settings, const RenderingChoice& choice) {
  if (choice.compositing_off && settings) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace brindel::gtk

// How the web view draws, chosen once per process from what the machine offers.
//
// Without a GPU, WebKit's accelerated compositing still runs: on Mesa's software rasteriser,
// which compiles its shaders with LLVM and keeps a core busy for seconds after every large
// repaint. Where nothing can accelerate, painting without compositing into shared memory is
// lighter in CPU and memory alike. Machines with a usable GPU keep the engine's defaults.
#pragma once

#include <string>
#include <vector>

typedef struct _WebKitSettings WebKitSettings;

namespace brindel::gtk {

// One DRM render node (/dev/dri/renderD*), as the web process would find it.
struct RenderNode {
  std::string driver;     // kernel driver name, e.g. "i915", "amdgpu", "vgem"; empty if unknown
  bool openable = false;  // this process may open it for reading and writing
};

struct RenderingProbe {
  std::vector<RenderNode> render_nodes;
};

struct RenderingChoice {
  bool compositing_off = false;      // hardware-acceleration policy "never"
  bool dmabuf_renderer_off = false;  // before the first web view: WEBKIT_DISABLE_DMABUF_RENDERER
  bool overlay_scrollbars_off = false;  // before the first web view: GTK_OVERLAY_SCROLLING=0

  bool operator==(const RenderingChoice&) const = default;
};

// Whether some render node can really accelerate: one this process may open, served by a
// driver that renders (virtual nodes such as vgem and vkms only move buffers around).
[[nodiscard]] bool has_hardware_rendering(const RenderingProbe& probe) noexcept;

// The defaults where hardware rendering exists; otherwise no compositing, no DMA-BUF renderer
// and no overlay scrollbars, which measured best without a GPU.
[[nodiscard]] RenderingChoice choose_rendering(const RenderingProbe& probe) noexcept;

// Looks at /dev/dri and /sys/class/drm.
[[nodiscard]] RenderingProbe probe_rendering();

// Probes and decides on the first call in the process and sets the process environment
// accordingly (read when the engine starts drawing, so this runs before the first web view
// exists); variables the user set are left alone. Later calls return the same choice.
RenderingChoice prepare_rendering();

// Applies the choice to a web view's settings.
void apply_rendering(WebKitSettings* settings, const RenderingChoice& choice);

}  // namespace brindel::gtk

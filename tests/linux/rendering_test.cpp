/*
 * Checks how a rendering choice follows from the render nodes of a machine and how it is prepared
 * for the process. The first test hands made-up probes to the two decision functions, so its
 * results do not depend on the GPU at hand. The second runs the real preparation and leaves its
 * environment variables changed for the rest of the process.
 */
#include "platform/linux/rendering.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brindel::gtk {
namespace {

struct Case {
  const char* name;
  RenderingProbe probe;
  RenderingChoice expected;
};

constexpr RenderingChoice kDefaults{};
constexpr RenderingChoice kSoftware{.compositing_off = true, .dmabuf_renderer_off = true, .overlay_scrollbars_off = true};

TEST(RenderingTest, ChoosesFromTheRenderNodes) {
  const Case cases[] = {
      {"no render node (VM, container, remote desktop)", {}, kSoftware},
      {"a GPU", {{{"i915", true}}}, kDefaults},
      {"a GPU with an unknown driver name", {{{"", true}}}, kDefaults},
      {"a GPU this user may not open", {{{"amdgpu", false}}}, kSoftware},
      {"only a virtual GEM node", {{{"vgem", true}}}, kSoftware},
      {"only a virtual KMS node", {{{"vkms", true}}}, kSoftware},
      {"a virtual node beside a GPU", {{{"vgem", true}, {"nouveau", true}}}, kDefaults},
      {"a virtual node beside a GPU this user may not open", {{{"vgem", true}, {"nouveau", false}}}, kSoftware},
      {"a paravirtual GPU", {{{"virtio_gpu", true}}}, kDefaults},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_rendering(c.probe), c.expected) << c.name;
    // Ties the two functions together: hardware rendering is reported exactly where the defaults
    // are chosen. The amdgpu node that cannot be opened gives kSoftware, so false is wanted here.
    EXPECT_EQ(has_hardware_rendering(c.probe), c.expected == kDefaults) << c.name;
  }
}

TEST(RenderingTest, PreparingKeepsTheUsersOwnRendererChoiceAndDecidesOnce) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  setenv("GTK_OVERLAY_SCROLLING", "1", 1);
  const RenderingChoice first = prepare_rendering();
  for (const auto& [name, users] : {std::pair{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}, {"GTK_OVERLAY_SCROLLING", "1"}}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(std::string(value), users) << name;
  }
  EXPECT_EQ(prepare_rendering(), first);
}

}  // namespace
}  // namespace brindel::gtk

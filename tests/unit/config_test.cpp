// The compiled-in configuration and the exact globals line the shell injects.
#include <gtest/gtest.h>

#include <string>

#include "brindel/build_settings.hpp"
#include "brindel/embedded_assets.hpp"
#include "core/config.hpp"
#include "core/url/url.hpp"

namespace {

TEST(Configuration, IdentityWindowAndIcons) {
  const auto config = brindel::default_configuration();
  EXPECT_EQ(config.product_name, "Brindel");
  EXPECT_EQ(config.version, "0.4.5");
  EXPECT_EQ(config.package_name, "brindel-desktop");
  EXPECT_EQ(config.package_description, "Brindel desktop app");
  EXPECT_TRUE(config.authors.empty());
  EXPECT_TRUE(config.assets.empty());
  EXPECT_TRUE(config.native_command_access.empty());
  // Asserted, not just expected, because front() on an empty vector is undefined.
  ASSERT_EQ(config.windows.size(), 1U);
  const auto& w = config.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Brindel");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 860));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(380, 600));
  // Each of these must convert to false: the default window has no maximum size, no position and
  // no centring.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y || w.center);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.visible && w.focus &&
              w.decorations && w.shadow);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.always_on_bottom ||
               w.visible_on_all_workspaces || w.content_protected || w.native_file_drop);
  const std::vector<std::string> icons{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                       "icons/icon.icns", "icons/icon.ico"};
  EXPECT_EQ(config.icons, icons);
  // At four bytes a pixel, 4096 bytes are 1024 pixels, which is a 32 by 32 icon.
  EXPECT_EQ(brindel::window_icon_rgba().size(), 4096U);
}

TEST(Configuration, AppOriginIsASerialisedOrigin) {
  const auto config = brindel::default_configuration();
  auto origin = brindel::url::parse(config.app_origin);
  ASSERT_TRUE(origin);
  // Parsing and serialising must give back the very same text, so a configured origin with a
  // trailing slash, for example, would not pass.
  EXPECT_EQ(origin->origin(), config.app_origin);
}

// The comparison covers every space and semicolon. The origin is taken from the build settings, so
// the test follows whatever the build was given, while the version is written out and has to
// change together with the one expected of the configuration above.
TEST(InjectedScripts, GlobalsLineIsExact) {
  const std::string want = "window.__BRINDEL_DESKTOP__ = true; window.__BRINDEL_DESKTOP_VERSION__ = \"0.4.5\"; "
                           "window.__BRINDEL_APP_ORIGIN__ = \"" + std::string(brindel::build::app_origin) + "\";";
  EXPECT_EQ(brindel::embedded::script_globals, want);
  EXPECT_FALSE(brindel::embedded::script_attachments.empty());
  // The prefix @BRINDEL_ must not occur anywhere in the script, as it would if a placeholder were
  // left unfilled.
  EXPECT_EQ(brindel::embedded::script_integration.find("@BRINDEL_"), std::string_view::npos);
}

}  // namespace

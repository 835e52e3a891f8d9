/*
 * Supplies the compiled-in data: build constants copied into a Configuration with one window
 * entry, and a view of the embedded icon pixels.
 */
#include "core/config.hpp"

#include "brindel/build_settings.hpp"
#include "brindel/embedded_assets.hpp"

namespace brindel {

Configuration default_configuration() {
  Configuration config;
  config.product_name = std::string(build::product_name);
  config.version = std::string(build::version);
  config.bundle_identifier = std::string(build::app_id);
  config.package_name = std::string(build::package_name);
  config.package_description = std::string(build::package_description);
  config.app_origin = std::string(build::app_origin);
  config.backend_origin = std::string(build::backend_origin);
  WindowEntry main;
  main.url = "index.html";
  config.windows.push_back(std::move(main));
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"};
  return config;
}

std::string_view window_icon_rgba() noexcept {
  // The size is passed explicitly because pixel bytes can be zero, which would end a C string
  // early. The view owns nothing and points into the embedded array.
  return {reinterpret_cast<const char*>(embedded::window_icon_rgba_bytes),
          embedded::window_icon_rgba_size};
}

}  // namespace brindel

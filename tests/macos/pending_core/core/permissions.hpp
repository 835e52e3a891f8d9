#pragma once
// Compile-check stand-in for the core's media-capture decision, used only until the core's
// own header is on the include path (it is searched first and wins). Declarations only.
#include <string_view>

namespace brindel {
[[nodiscard]] bool allow_media_capture(std::string_view requesting_origin, std::string_view app_origin);
}  // namespace brindel

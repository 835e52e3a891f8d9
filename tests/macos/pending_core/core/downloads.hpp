#pragma once
// Compile-check stand-in for the core's download-name policy, used only until the core's
// own header is on the include path (it is searched first and wins). Declarations only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindel {
[[nodiscard]] std::string download_file_name(std::string_view suggested);
[[nodiscard]] std::optional<std::string> unique_download_name(
    std::string_view name, const std::function<bool(std::string_view)>& exists);
}  // namespace brindel

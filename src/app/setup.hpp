#pragma once
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace brindel {

// Builds the main window from the configuration's first window entry, injects the
// scripts, wires the handlers and installs the notification click handler.
Status setup_main_window(platform::Application& app);

}  // namespace brindel

#pragma once
#include "core/config.hpp"

namespace brindel {

// Starts the shell with the compiled-in configuration and exits the process.
[[noreturn]] void run();
// The same with a given configuration (tests use it to hand over an empty window list).
[[noreturn]] void run_with(Configuration (*make_config)());

}  // namespace brindel

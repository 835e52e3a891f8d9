#pragma once
// The system's URL opener, started without the event loop ever waiting for it.
#include <string>

namespace brindel::gtk {

// Main loop only. Starts `opener` with the one argument `url` (never through a shell),
// standard streams on the null device, and returns at once. The child is reaped from the
// main loop when it exits, whatever it reports; a launch that fails is dropped.
void start_url_opener(const std::string& opener, const std::string& url) noexcept;

}  // namespace brindel::gtk

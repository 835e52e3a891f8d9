#pragma once
#include <functional>

namespace brindel::gtk {

// Runs `job` on the main loop: at once when the calling thread is running it, else as
// soon as the loop gets to it. Any thread. Exceptions stop at this boundary.
void invoke_on_main(std::function<void()> job);

}  // namespace brindel::gtk

#pragma once
#include <functional>

namespace brindel::gtk {

// Runs `job` on the main loop: at once when called there, else as soon as the loop
// gets to it. Exceptions stop at this boundary.
void invoke_on_main(std::function<void()> job);

}  // namespace brindel::gtk

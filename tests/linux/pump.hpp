#pragma once
// Runs the default main context until a condition holds, for the Linux backend's tests.
#include <glib.h>

#include <chrono>
#include <functional>
#include <thread>

namespace brindel::test {

// Dispatches what is due on the default context until `done`, or `limit` has passed (then
// false). Naps a millisecond while nothing is due, so a wait for another process or thread
// does not spin.
inline bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace brindel::test

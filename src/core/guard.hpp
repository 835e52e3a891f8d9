#pragma once
// Where an exception stops. Every function that C code calls back (GLib signals, timers and
// idle sources, D-Bus replies, the object runtime, thread entry points) runs its body through
// `guarded`, so nothing unwinds into a C frame: whatever the body throws becomes the fallback.
#include <exception>
#include <utility>

#include "core/result.hpp"

namespace brindel {

template <class F>
void guarded(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    // The callback's action is dropped; the caller sees the fallback.
  }
}

template <class R, class F>
R guarded(R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return fallback;
  }
}

// For a body whose failure is told to the user rather than dropped (the application's
// setup): a standard exception becomes an Error in its own words, anything else `fallback`.
template <class F>
Status guarded_status(Error fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& ex) {
    // Copying the message needs memory too; without it the fallback still says something.
    return guarded(Status(std::move(fallback)), [&]() -> Status { return Error{ex.what()}; });
  } catch (...) {
    return fallback;
  }
}

}  // namespace brindel

#pragma once
// Where an exception stops. Every function that C code calls back (GLib signals, timers and
// idle sources, D-Bus replies, the object runtime, thread entry points) runs its body through
// `guarded`, so nothing unwinds into a C frame: whatever the body throws becomes the fallback.
#include <utility>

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

}  // namespace brindel

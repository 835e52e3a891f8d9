#pragma once
// How much memory the page may take before the engine ends it. A page that allocates without
// end (a leak, a runaway script) would otherwise grow until the machine, or the memory cgroup
// the desktop runs it in, has nothing left, and the kernel's out-of-memory killer picks what
// to end: perhaps another program with unsaved work. The web engine can watch its page
// processes itself, make them give back caches as they grow, and end one that keeps growing,
// as browsers do for a tab; the shell then says so and brings the chat back.
#include <cstdint>

namespace brindel::memory {

// The engine's memory pressure settings for the page processes.
struct PageMemoryLimits {
  std::uint64_t limit_mb = 0;  // what the fractions below are of
  double conservative = 0;     // gives back what it can spare (caches) from here on
  double strict = 0;           // gives back all it can from here on
  double kill = 0;             // ended here
  double poll_seconds = 0;     // how often it looks
};

// The limits for a machine (or the memory cgroup the shell runs in) of `machine_bytes`.
[[nodiscard]] PageMemoryLimits page_memory_limits(std::uint64_t machine_bytes) noexcept;

}  // namespace brindel::memory

#include "core/memory_limits.hpp"

#include <algorithm>

namespace brindel::memory {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

}  // namespace

// An ordinary day's chat (bench/side_by_side.py --long-minutes: a message every 2 s, a photo
// every 6 s, the page keeping its newest 2,000 messages): the page's process holds some 130 MB
// of its own (what the engine measures: anonymous dirty memory; 200-250 MB PSS) once the chat
// has loaded, and adds 3.5 MB a minute (measured over the first 20 minutes), mostly the
// decoded 320x200 photos of the messages it keeps, until that window of messages is all new
// after about 67 minutes: by that reckoning some 400 MB at the most. So the limit is at least 1 GiB, and the engine only begins giving back caches at half
// of it (512 MiB): a normal chat never meets any of it, and never pays for caches dropped in
// vain. Above that floor the limit is a quarter of the machine, so a runaway page is ended
// while the rest of the desktop still has three quarters, and never above 3 GiB (the engine's
// own default base), which no chat page needs. On a machine too small for the floor, half of
// it. The engine looks every 5 s: its measure reads the whole memory map of the page's process
// (some 2,400 mappings, 10-20 ms of the kernel's time each). Every 2 s that took the idle page
// process from 0.2 to 0.6 % of a core (0.8 % more through a busy day); every 5 s it adds
// 0.1 %, and a page taking 100 MB a second still ends some 600 MB past the limit.
PageMemoryLimits page_memory_limits(std::uint64_t machine_bytes) noexcept {
  std::uint64_t limit = std::clamp(machine_bytes / 4, kGiB, 3 * kGiB);
  limit = std::min(limit, machine_bytes / 2);
  limit = std::max(limit, 64 * kMiB);  // a machine that reports nothing sensible
  return {limit / kMiB, 0.5, 0.75, 1.0, 5.0};
}

}  // namespace brindel::memory

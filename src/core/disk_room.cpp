/*
 * Latches a low-disk notice until space recovers.
 */
#include "core/disk_room.hpp"

namespace brindel::storage {

bool DiskRoom::tell(std::uint64_t available) noexcept {
  if (told_) {
    // 6 MB free keeps it latched; 8 MB rearms silently.
    if (available >= kRoomAgain) told_ = false;
    return false;
  }
  if (available >= kFull) return false;
  told_ = true;
  return true;
}

}  // namespace brindel::storage

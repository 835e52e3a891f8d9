#include "core/download_guard.hpp"

namespace brindel::downloads {

DownloadGuard::DownloadGuard(std::size_t max_unasked) noexcept
    : max_unasked_(max_unasked), unasked_left_(max_unasked) {}

void DownloadGuard::user_input() noexcept {
  press_unused_ = true;
  unasked_left_ = max_unasked_;
}

void DownloadGuard::new_page() noexcept { told_ = false; }

DownloadVerdict DownloadGuard::admit(const DownloadSource& source) noexcept {
  // A press of the user's in the page activates the page, not a frame of another site in
  // it: such a frame's download needs the press to have reached the frame itself.
  if (press_unused_ && (!source.other_origin || source.user_gesture)) {
    press_unused_ = false;
    return {true, false};
  }
  if (!source.other_origin && unasked_left_ > 0) {
    --unasked_left_;
    return {true, false};
  }
  const bool tell = !told_;
  told_ = true;
  return {false, tell};
}

}  // namespace brindel::downloads

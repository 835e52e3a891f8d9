#pragma once
// Which downloads a page may start. Unchecked, a page (or a hidden frame of another site)
// can save a file every few milliseconds, each with its notice. As browsers do, a download
// needs a press of the user's: each press of a key or a button that reaches the page lets
// one download through; the page's own downloads beyond that draw on a small allowance that
// only the user's next press fills again, never the passing of time. A frame of another
// origin gets no allowance: its downloads need the press to have been made in it (the
// engine's gesture). Refused downloads are told once per page, not once each.
#include <cstddef>

namespace brindel::downloads {

// Where a download comes from, as far as the engine tells.
struct DownloadSource {
  // The engine saw a user gesture behind the request that started it.
  bool user_gesture = false;
  // Started by a frame of another origin than the page the window shows, or by a frame
  // (or a data: address) whose origin the engine does not tell.
  bool other_origin = false;
};

struct DownloadVerdict {
  bool admitted = false;
  // A refusal the user is to be told of: the first one of the page.
  bool tell = false;
};

class DownloadGuard {
 public:
  // Downloads the page starts between two presses of the user beyond the one a press lets
  // through.
  static constexpr std::size_t kMaxUnasked = 3;

  explicit DownloadGuard(std::size_t max_unasked = kMaxUnasked) noexcept;

  // The user pressed a key or a button in the page: the next download goes ahead, and the
  // allowance is full again.
  void user_input() noexcept;

  // The window shows a new page: its first refusal is told again.
  void new_page() noexcept;

  // Whether this download goes ahead; one that does uses up what let it through: the press
  // not yet used by another download, or else one of the allowance.
  [[nodiscard]] DownloadVerdict admit(const DownloadSource& source) noexcept;

 private:
  std::size_t max_unasked_;
  std::size_t unasked_left_;
  bool press_unused_ = false;
  bool told_ = false;
};

}  // namespace brindel::downloads

#pragma once
// What a page's script dialog says and whose it is. The page controls the message, so it is
// capped and made well-formed before any toolkit sees it; the heading names the page the
// user sees, never a frame inside it. The same words on every platform.
#include <cstddef>
#include <string>
#include <string_view>

namespace brindel::dialogs {

enum class ScriptDialog { Alert, Confirm, Prompt, LeavePage };

struct DialogText {
  std::string heading;
  // Below the heading; may be empty.
  std::string message;
  // The button that accepts (the default one), and the one that cancels: empty for an alert,
  // which has one button only.
  std::string accept;
  std::string cancel;
};

// Enough for any message meant to be read; a longer one would push the buttons off the
// screen.
inline constexpr std::size_t kMaxMessageChars = 2000;

// `message` as a dialog shows it: at most kMaxMessageChars characters, then "…"; bytes
// that are not UTF-8 become U+FFFD, so the result is always well-formed.
[[nodiscard]] std::string readable_message(std::string_view message);

// The dialog's words. `shown_uri` is the page the main frame shows: the heading is
// "<host[:port]> says", or "This page says" for a page without a host.
[[nodiscard]] DialogText dialog_text(ScriptDialog kind, std::string_view shown_uri, std::string_view message);

// Whether a dialog asked for by a frame belongs to the page the user sees: always for the
// main frame, and for a frame inside it only when the frame's origin ("scheme://host[:port]")
// is the shown page's. A frame of another origin (or an opaque one) is answered at once, so
// that an embedded page can never speak in the name of the one around it.
[[nodiscard]] bool asked_by_shown_page(bool main_frame, std::string_view frame_origin,
                                       std::string_view shown_uri);

}  // namespace brindel::dialogs

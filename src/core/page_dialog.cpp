/*
 * Builds the words of a page's script dialog and decides whether the asking frame may speak for
 * the shown page. The dialog's kind picks heading and buttons, and the page's message is decoded
 * and capped on the way in. Frame and page are compared by parsed origin. No state is kept between
 * calls.
 */
#include "core/page_dialog.hpp"

#include <algorithm>

#include "core/i18n.hpp"
#include "core/unicode.hpp"
#include "core/url/url.hpp"

namespace brindel::dialogs {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

std::string readable_message(std::string_view message) {
  std::string out;
  out.reserve(std::min(message.size(), kMaxMessageChars * 4));
  std::size_t chars = 0;
  std::size_t pos = 0;
  while (pos < message.size()) {
    // Tested before the next character is read, so the ellipsis appears only when something is
    // left out: 2000 characters come back whole, 2001 become 2000 plus the ellipsis.
    if (chars == kMaxMessageChars) {
      out += kEllipsis;
      return out;
    }
    std::size_t length = 0;
    if (unicode::decode_utf8(message, pos, length)) {
      out.append(message.substr(pos, length));
      pos += length;
    } else {
      out += kReplacement;
      // Skipping a single byte lets decoding resume at the next one; each bad byte counts as one
      // character towards the cap.
      ++pos;
    }
    ++chars;
  }
  return out;
}

DialogText dialog_text(ScriptDialog kind, std::string_view shown_uri, std::string_view message) {
  switch (kind) {
    case ScriptDialog::LeavePage:
      // The page's own words are not shown: browsers stopped doing so, since pages used them
      // to scare people into staying.
      return {i18n::tr("Leave this page?"), i18n::tr("Changes you made may not be saved."), i18n::tr("Leave"),
              i18n::tr("Stay")};
    case ScriptDialog::Alert:
    case ScriptDialog::Confirm:
    case ScriptDialog::Prompt:
      break;
  }
  std::string heading = i18n::tr("This page says");
  if (const auto shown = url::parse(shown_uri); shown && shown->host() && !shown->host()->empty()) {
    // Translators: the heading of a page's alert, confirm or prompt; {host} is the page's.
    heading = i18n::fill(i18n::tr("{host} says"), {{"host", shown->host_with_port()}});
  }
  DialogText text{heading, readable_message(message), i18n::tr("OK"), {}};
  if (kind != ScriptDialog::Alert) text.cancel = i18n::tr("Cancel");
  return text;
}

bool asked_by_shown_page(bool main_frame, std::string_view frame_origin, std::string_view shown_uri) {
  if (main_frame) return true;
  const auto frame = url::parse(frame_origin);
  const auto shown = url::parse(shown_uri);
  if (!frame || !shown) return false;
  const std::string origin = frame->origin();
  // Opaque origins all serialise as "null", so equal text would not prove two of them the same.
  return origin != "null" && origin == shown->origin();
}

}  // namespace brindel::dialogs

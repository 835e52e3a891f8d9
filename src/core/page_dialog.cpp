#include "core/page_dialog.hpp"

#include <algorithm>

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
      return {"Leave this page?", "Changes you made may not be saved.", "Leave", "Stay"};
    case ScriptDialog::Alert:
    case ScriptDialog::Confirm:
    case ScriptDialog::Prompt:
      break;
  }
  std::string who = "This page";
  if (const auto shown = url::parse(shown_uri); shown && shown->host() && !shown->host()->empty()) {
    who = shown->host_with_port();
  }
  DialogText text{who + " says", readable_message(message), "OK", {}};
  if (kind != ScriptDialog::Alert) text.cancel = "Cancel";
  return text;
}

bool asked_by_shown_page(bool main_frame, std::string_view frame_origin, std::string_view shown_uri) {
  if (main_frame) return true;
  const auto frame = url::parse(frame_origin);
  const auto shown = url::parse(shown_uri);
  if (!frame || !shown) return false;
  const std::string origin = frame->origin();
  return origin != "null" && origin == shown->origin();
}

}  // namespace brindel::dialogs

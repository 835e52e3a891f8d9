/*
 * Turns a notification tag into an identifier, and an identifier into a script that calls the
 * page's click function, and keeps the handler that receives clicks. The handler has to be set
 * before a click is dispatched, or that click is dropped.
 */
#include "core/notifications/click.hpp"

#include "core/guard.hpp"
#include "core/unicode.hpp"

namespace brindel::notifications {

ClickHandlerSlot CLICK_HANDLER;  // NOLINT(readability-identifier-naming)

std::string request_identifier(std::string_view tag) {
  if (unicode::trim_white_space(tag).empty()) return std::string(kDefaultRequestIdentifier);
  return std::string(tag);
}

std::string json_string_literal(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string click_callback_script(std::string_view identifier) {
  return "window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__?.(" + json_string_literal(identifier) + ");";
}

bool ClickHandlerSlot::fill(ClickHandler handler) {
  auto* fresh = new ClickHandler(std::move(handler));
  const ClickHandler* expected = nullptr;
  // The exchange succeeds only from null, so a published handler is never replaced and readers can
  // keep using its pointer while the slot lives. A losing call deletes its own copy.
  if (handler_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
    return true;
  }
  delete fresh;
  return false;
}

void ClickHandlerSlot::dispatch(std::string identifier) const noexcept {
  const ClickHandler* handler = get();
  if (handler == nullptr || !*handler) return;
  guarded([&] { (*handler)(std::move(identifier)); });
}

void set_click_handler(ClickHandler handler) { (void)CLICK_HANDLER.fill(std::move(handler)); }

}  // namespace brindel::notifications

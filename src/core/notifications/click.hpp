#pragma once
// The parts of a notification click that do not depend on the platform: the identifier a
// notification is posted under, the script that hands a click back to the page, and the
// process-wide slot holding the click handler.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace brindel::notifications {

inline constexpr std::string_view kDefaultRequestIdentifier = "brindel-notification";

// The tag itself (untrimmed) unless it is empty after trimming Unicode white space.
[[nodiscard]] std::string request_identifier(std::string_view tag);

// `text` as a JSON string literal, escaping only what JSON requires.
[[nodiscard]] std::string json_string_literal(std::string_view text);

// "window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__?.(" + literal + ");"
[[nodiscard]] std::string click_callback_script(std::string_view identifier);

using ClickHandler = std::function<void(std::string identifier)>;

// Filled once; the first fill wins. Readers on any thread check it without a lock: the
// handler is published (release) before the slot reads as filled (acquire).
class ClickHandlerSlot {
 public:
  ClickHandlerSlot() = default;
  ClickHandlerSlot(const ClickHandlerSlot&) = delete;
  ClickHandlerSlot& operator=(const ClickHandlerSlot&) = delete;
  ~ClickHandlerSlot() { delete handler_.load(std::memory_order_acquire); }

  // True when this call filled the slot; false when it was filled already.
  bool fill(ClickHandler handler);
  // The handler, or nullptr while the slot is empty.
  [[nodiscard]] const ClickHandler* get() const noexcept {
    return handler_.load(std::memory_order_acquire);
  }
  // Calls the handler when there is one; a click before that goes nowhere.
  void dispatch(std::string identifier) const noexcept;

 private:
  std::atomic<const ClickHandler*> handler_{nullptr};
};

// The process-wide slot.
extern ClickHandlerSlot CLICK_HANDLER;  // NOLINT(readability-identifier-naming)

// Fills CLICK_HANDLER unless it is filled already.
void set_click_handler(ClickHandler handler);

}  // namespace brindel::notifications

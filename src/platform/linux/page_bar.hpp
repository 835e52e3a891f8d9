#pragma once
// The bar above the page that says, in the shell's own widgets, why the chat is not there
// and what comes next: the shell carries no page of its own, and the engine's error text
// alone names neither the product nor the next attempt. A view only: what it says, and
// when, is its user's (the page's recovery); it reports its one button and its close button.
#include <functional>
#include <string>

#include "core/page_notice.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class PageBar final : public WindowFeature {
 public:
  enum class Kind { Warning, Information };
  enum class Response { Action, Closed };

  // Placed in the window's slot above the page, hidden.
  explicit PageBar(WindowParts& parts);

  // Shows `notice`: its headline in bold, its detail, its action as the button (none when
  // empty, and then the bar can be closed instead).
  void show(const notices::PageNotice& notice, Kind kind);
  // Hides the bar; a keyboard focus on it goes back to the page.
  void hide() noexcept;
  [[nodiscard]] bool shown() const noexcept;
  // The label's text as shown (for tests and screen readers it is the label itself).
  [[nodiscard]] std::string text() const;

  void on_response(std::function<void(Response)> handler) { handler_ = std::move(handler); }

 private:
  static void on_bar_response(GtkInfoBar*, gint, gpointer);

  WindowParts& parts_;
  GtkWidget* bar_ = nullptr;  // owned by the window, as are its label and button
  GtkWidget* label_ = nullptr;
  GtkWidget* button_ = nullptr;
  std::function<void(Response)> handler_;
  Connections connections_;
};

}  // namespace brindel::gtk

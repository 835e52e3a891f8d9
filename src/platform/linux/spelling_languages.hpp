#pragma once
// The languages the page's text fields are checked in, chosen by the user: the context
// menu of an editable field offers the installed dictionaries as ticks under "Spelling
// Languages", each named in its own language; a change applies at once and is kept in the
// state file's "spelling" entry. Nothing chosen, or none of the chosen dictionaries
// installed any more, means the locale's languages (core/spelling.hpp).
#include <string>
#include <vector>

#include "platform/linux/glib/sources.hpp"
#include "platform/linux/spelling.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class SpellingLanguages final : public WindowFeature {
 public:
  // Before the first page loads, so the engine checks in these languages from the start.
  explicit SpellingLanguages(WindowParts& parts);

  // The user ticked or unticked `language`.
  void toggle(const std::string& language);

 private:
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static void on_activate(GSimpleAction*, GVariant*, gpointer);
  void add_items(WebKitContextMenu* menu);

  WindowParts& parts_;
  Dictionaries dictionaries_;
  // What the engine checks in, and the menu shows ticked.
  std::vector<std::string> languages_;
  Connections connections_;
};

}  // namespace brindel::gtk

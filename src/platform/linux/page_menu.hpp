#pragma once
// The page's context menu, as a chat user expects it: its items say where a link goes
// ("Open Link in Browser" for another site, "Open Link in Mail Client" for a mail address,
// "Open Link" for a page of the app, "Open Attachment" and "Open Image" for a private
// attachment, shown in the window's preview), and the copy, editing, spelling and media
// items stay. What cannot work in the one window, or would pass by the shell's rules, is
// not offered: no "Open … in New Window" items, no download items (a download is the
// page's, under the download rules). The engine's own "Open Link" would load another site
// in place of the chat; this one goes through the navigation handler as a link the user
// asked for (core/navigation.hpp).
#include <string>

#include "core/url/url.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/user_input.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class PageMenu final : public WindowFeature {
 public:
  PageMenu(WindowParts& parts, UserInput& input);

  // Where a link chosen from the menu goes.
  enum class Where { Nowhere, Window, Browser, Preview };

  // The user chose the shell's item for `href`.
  void follow(const std::string& href);

 private:
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static void on_activate(GSimpleAction*, GVariant*, gpointer);
  // A fresh item for `href` going `where`, or null when it goes nowhere.
  WebKitContextMenuItem* item_for(const gchar* href, bool image);
  Where where(const url::Url& url) const;

  WindowParts& parts_;
  UserInput& input_;
  Connections connections_;
};

}  // namespace brindel::gtk

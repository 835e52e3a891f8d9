#include "platform/linux/page_menu.hpp"

#include <memory>
#include <vector>

#include "core/guard.hpp"
#include "core/i18n.hpp"
#include "core/navigation.hpp"

namespace brindel::gtk {
namespace {

// The engine's items that work in the one window and keep to the shell's rules.
bool keeps(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION:  // separators, and the titles of submenus
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return true;
    default:
      // The "Open … in New Window" and "Download …" items, the inspector, and whatever a
      // later engine adds.
      return false;
  }
}

// What an item the shell adds carries to its activation. The menu may outlive the feature
// (a menu still open as the window closes): `attached` says whether `menu` is still there.
struct Choice {
  std::weak_ptr<const void> attached;
  PageMenu* menu;
  std::string href;
};

}  // namespace

PageMenu::PageMenu(WindowParts& parts, UserInput& input) : parts_(parts), input_(input) {
  connections_.connect(parts_.web_view, "context-menu", G_CALLBACK(on_context_menu), this);
}

PageMenu::Where PageMenu::where(const url::Url& url) const {
  const auto start = url::parse(parts_.spec->start_url);
  const auto app_origin = start ? url::parse(start->origin()) : start;
  if (!app_origin) return Where::Nowhere;
  const gchar* shown = webkit_web_view_get_uri(parts_.web_view);
  const auto page = url::parse(shown ? shown : "");
  navigation::LaunchSource source;
  source.user_link = true;
  source.user_gesture = true;
  const auto decision = decide_navigation(*app_origin, url, source, page ? page->origin() : std::string());
  if (decision.preview) return Where::Preview;
  if (decision.open_in_browser) return Where::Browser;
  return decision.allow ? Where::Window : Where::Nowhere;
}

WebKitContextMenuItem* PageMenu::item_for(const gchar* href, bool image) {
  if (!href) return nullptr;
  const auto url = url::parse(href);
  if (!url) return nullptr;
  const Where goes = where(*url);
  const char* label = nullptr;
  if (image) {
    // An image opens only in the preview: anywhere else it would take the chat's place.
    if (goes == Where::Preview) label = i18n::tr("Open Image");
  } else if (goes == Where::Browser) {
    // The system's URL opener hands a mail address to the mail client.
    label = url->scheme() == "mailto" ? i18n::tr("Open Link in Mail Client") : i18n::tr("Open Link in Browser");
  } else if (goes == Where::Window) {
    label = i18n::tr("Open Link");
  } else if (goes == Where::Preview) {
    label = i18n::tr("Open Attachment");
  }
  if (!label) return nullptr;
  auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(image ? "open-image" : "open-link", nullptr));
  g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_activate),
                        new Choice{parts_.attached, this, std::string(url->href())},
                        [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); }, GConnectFlags(0));
  WebKitContextMenuItem* item = webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, nullptr);
  // Owned by the caller, not floating: the menu takes a reference of its own.
  g_object_ref_sink(item);
  return item;
}

void PageMenu::on_activate(GSimpleAction*, GVariant*, gpointer data) {
  const auto* choice = static_cast<const Choice*>(data);
  guarded([&] {
    if (!choice->attached.expired()) choice->menu->follow(choice->href);
  });
}

void PageMenu::follow(const std::string& href) {
  input_.chose_from_menu();
  const auto url = url::parse(href);
  if (!url || !parts_.spec->on_navigation) return;
  navigation::LaunchSource source;
  source.user_link = true;
  source.user_gesture = true;
  // The handler opened the browser, or the preview, or lets the page load in the window.
  if (parts_.spec->on_navigation(*url, source)) webkit_web_view_load_uri(parts_.web_view, href.c_str());
}

gboolean PageMenu::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                   gpointer data) {
  auto* self = static_cast<PageMenu*>(data);
  const bool shown = guarded(false, [&] {
    const bool is_link = webkit_hit_test_result_context_is_link(hit);
    const bool is_image = webkit_hit_test_result_context_is_image(hit);
    GObjectPtr<WebKitContextMenuItem> link_item = GObjectPtr<WebKitContextMenuItem>::adopt(
        is_link ? self->item_for(webkit_hit_test_result_get_link_uri(hit), false) : nullptr);
    GObjectPtr<WebKitContextMenuItem> image_item = GObjectPtr<WebKitContextMenuItem>::adopt(
        is_image ? self->item_for(webkit_hit_test_result_get_image_uri(hit), true) : nullptr);
    std::vector<GObjectPtr<WebKitContextMenuItem>> items;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
      auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
      const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
      if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
        if (link_item) items.push_back(std::move(link_item));
      } else if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW) {
        if (image_item) items.push_back(std::move(image_item));
      } else if (keeps(action)) {
        items.push_back(GObjectPtr<WebKitContextMenuItem>::ref(item));
      }
    }
    // A link or an image whose own item the engine left out still gets the shell's.
    if (image_item) items.insert(items.begin(), std::move(image_item));
    if (link_item) items.insert(items.begin(), std::move(link_item));
    webkit_context_menu_remove_all(menu);
    bool separator_pending = false;
    for (auto& item : items) {
      if (webkit_context_menu_item_is_separator(item.get())) {
        separator_pending = webkit_context_menu_get_n_items(menu) > 0;
        continue;
      }
      if (separator_pending) webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
      separator_pending = false;
      webkit_context_menu_append(menu, item.get());
    }
    return webkit_context_menu_get_n_items(menu) > 0;
  });
  // Nothing left to offer: no menu at all rather than an empty one.
  return shown ? FALSE : TRUE;
}

}  // namespace brindel::gtk

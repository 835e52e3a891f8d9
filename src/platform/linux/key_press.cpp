#include "platform/linux/key_press.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

namespace brindel::gtk {
namespace {

unsigned shell_modifiers(const GdkEventKey* event) {
  // Lock (Caps Lock) and Mod2 (Num Lock) never count. On X11 the event carries the real
  // modifiers only: Super is Mod4 there, while Meta usually shares Mod1 with Alt and so
  // cannot be told from it.
  const guint state = event->state;
  unsigned modifiers = 0;
  if (state & GDK_SHIFT_MASK) modifiers |= keys::kShift;
  if (state & GDK_CONTROL_MASK) modifiers |= keys::kPrimary;
  if (state & GDK_MOD1_MASK) modifiers |= keys::kAlt;
  if (state & (GDK_MOD4_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK)) modifiers |= keys::kOther;
  return modifiers;
}

// The active group's other levels first, then the other groups, each in level order.
std::vector<keys::Keysym> same_key(const GdkEventKey* event) {
  std::vector<keys::Keysym> symbols;
  GdkKeymap* keymap = event->window ? gdk_keymap_get_for_display(gdk_window_get_display(event->window))
                                    : gdk_keymap_get_for_display(gdk_display_get_default());
  GdkKeymapKey* entries = nullptr;
  guint* keyvals = nullptr;
  gint count = 0;
  if (!keymap || !gdk_keymap_get_entries_for_keycode(keymap, event->hardware_keycode, &entries, &keyvals, &count)) {
    return symbols;
  }
  std::vector<std::tuple<bool, gint, gint, guint>> found;
  for (gint i = 0; i < count; ++i) {
    if (keyvals[i] == 0 || keyvals[i] == event->keyval) continue;
    found.emplace_back(entries[i].group != event->group, entries[i].group, entries[i].level, keyvals[i]);
  }
  g_free(entries);
  g_free(keyvals);
  std::sort(found.begin(), found.end());
  for (const auto& entry : found) symbols.push_back(std::get<3>(entry));
  return symbols;
}

}  // namespace

std::optional<keys::Command> shell_command(const GdkEventKey* event) {
  if (!event) return std::nullopt;
  const std::vector<keys::Keysym> others = same_key(event);
  return keys::command_for(keys::KeyPress{event->keyval, shell_modifiers(event), others});
}

}  // namespace brindel::gtk

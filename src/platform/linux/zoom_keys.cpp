// Zoom keys: Ctrl+= / Ctrl++ (and keypad +) zoom in, Ctrl+- (and keypad -) out, Ctrl+0
// back to 1. None of them means anything to an editable field, so they are taken even
// when one has the focus; every other key goes on to the page.
#include <optional>

#include "core/zoom.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

// Shift is allowed alongside Ctrl: on many layouts "+" is Shift+"=".
std::optional<zoom::Step> zoom_step(const GdkEventKey* event) {
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((mods & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return std::nullopt;
  switch (event->keyval) {
    case GDK_KEY_equal:
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add:
      return zoom::Step::In;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      return zoom::Step::Out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      // Shift+0 is another character on many layouts; only a plain Ctrl+0 resets. (The
      // keypad's 0 without Num Lock is Insert, and Ctrl+Insert copies: left alone.)
      if (mods == GDK_CONTROL_MASK) return zoom::Step::Reset;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool GtkMainWindow::zoom_from_key(const GdkEventKey* event) {
  const std::optional<zoom::Step> step = zoom_step(event);
  if (!step || !web_view_) return false;
  webkit_web_view_set_zoom_level(web_view_, zoom::next_level(webkit_web_view_get_zoom_level(web_view_), *step));
  return true;
}

}  // namespace brindel::gtk

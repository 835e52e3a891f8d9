#pragma once
// A GDK key press as the shell's key map reads it: the key's symbol, the modifiers that
// decide a shortcut (never Caps Lock or Num Lock), and what the same physical key gives at
// the layout's other levels and in its other groups.
#include <gtk/gtk.h>

#include <optional>

#include "core/shell_keys.hpp"

namespace brindel::gtk {

// The shell's command for `event`, if it is one of the shell's keys. Main loop only.
[[nodiscard]] std::optional<keys::Command> shell_command(const GdkEventKey* event);

}  // namespace brindel::gtk

#pragma once
// The engine's sandbox launcher makes one folder per sandboxed process it starts (web
// processes and its D-Bus proxy): <user runtime dir>/.flatpak/webkit-<pid>-<n>, where
// <pid> is this process's id, holding the bwrapinfo.json that the desktop portal reads to
// tell sandboxed processes apart. It never removes them. The place is fixed by the engine
// and by the portal that reads it (GLib's user runtime dir is the user's cache folder when
// XDG_RUNTIME_DIR is unset, hence ~/.cache/.flatpak), so the shell cannot keep them under
// its own folder; it removes its own instead, once the process each one describes is gone.
#include <glib.h>

namespace brindel::gtk {

enum class Leftovers {
  // Folders of this process whose sandboxed process has ended.
  Finished,
  // Every folder of this process: it is about to exit, and its sandboxed processes end
  // with it.
  All,
};

// Removes nothing but a folder named for this process that holds nothing
// but its bwrapinfo.json; a folder whose process may still run (its info not written yet,
// or naming a process that exists) stays.
void remove_sandbox_leftovers(Leftovers which) noexcept;

}  // namespace brindel::gtk

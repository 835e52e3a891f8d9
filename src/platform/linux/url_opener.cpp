#include "platform/linux/url_opener.hpp"

#include <glib.h>

#include "platform/linux/start/runtime_dir.hpp"

namespace brindel::gtk {
namespace {

// xdg-open may run the browser in the foreground for as long as the browser runs, so its
// exit is only collected, never awaited.
void reap(GPid pid, gint, gpointer) noexcept { g_spawn_close_pid(pid); }

}  // namespace

void start_url_opener(const std::string& opener, const std::string& url) noexcept {
  try {
    std::string program = opener;
    std::string argument = url;
    // A serialised absolute URL begins with its scheme, so the opener never takes it for
    // an option. The path is absolute: PATH is never searched.
    gchar* argv[] = {program.data(), argument.data(), nullptr};
    // Standard input is the null device unless the child is told to inherit it. Descriptors
    // other than the three streams are closed in the child.
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    GPid pid = 0;
    // The user's own environment: the browser it may start outlives the shell.
    g_auto(GStrv) envp = start::environment_for_children();
    if (!g_spawn_async(nullptr, argv, envp, flags, nullptr, nullptr, &pid, nullptr)) return;
    g_child_watch_add(pid, &reap, nullptr);
  } catch (...) {
  }
}

}  // namespace brindel::gtk

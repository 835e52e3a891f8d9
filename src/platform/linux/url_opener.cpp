#include "platform/linux/url_opener.hpp"

#include <glib.h>
#include <sys/wait.h>

#include <memory>

#include "core/guard.hpp"
#include "platform/linux/start/runtime_dir.hpp"

namespace brindel::gtk {
namespace {

struct Watch {
  OpenerFailed on_failure;
};

// xdg-open may run the browser in the foreground for as long as the browser runs, so its
// exit is only collected, never awaited.
void reap(GPid pid, gint status, gpointer data) noexcept {
  g_spawn_close_pid(pid);
  auto* watch = static_cast<Watch*>(data);
  if (!watch->on_failure || !WIFEXITED(status) || WEXITSTATUS(status) == 0) return;
  guarded([&] {
    watch->on_failure({OpenerFailure::Kind::ReportedFailure, std::to_string(WEXITSTATUS(status))});
  });
}

void forget(gpointer data) noexcept { delete static_cast<Watch*>(data); }

OpenerFailure why_not_started(const GError* error) {
  if (g_error_matches(error, G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT)) return {OpenerFailure::Kind::Missing, {}};
  if (g_error_matches(error, G_SPAWN_ERROR, G_SPAWN_ERROR_ACCES)) return {OpenerFailure::Kind::NotExecutable, {}};
  return {OpenerFailure::Kind::CannotStart, error && error->message ? error->message : "unknown error"};
}

}  // namespace

std::string OpenerFailure::english() const {
  switch (kind) {
    case Kind::Missing:
      return "is missing";
    case Kind::NotExecutable:
      return "is not executable";
    case Kind::CannotStart:
      return "could not be started: " + detail;
    case Kind::ReportedFailure:
      return "reported a failure (exit status " + detail + ")";
  }
  return {};
}

void start_url_opener(const std::string& opener, const std::string& url, OpenerFailed on_failure,
                      const std::string& activation_token) noexcept {
  guarded([&] {
    std::string program = opener;
    std::string argument = url;
    // A serialised absolute URL begins with its scheme, so the opener never takes it for
    // an option. The path is absolute: PATH is never searched.
    gchar* argv[] = {program.data(), argument.data(), nullptr};
    // Standard input is the null device unless the child is told to inherit it. Descriptors
    // other than the three streams are closed in the child.
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    // Made first: once the child runs, nothing may keep it from being reaped.
    auto watch = std::make_unique<Watch>(Watch{std::move(on_failure)});
    GPid pid = 0;
    // The user's own environment: the browser it may start outlives the shell.
    g_auto(GStrv) envp = start::environment_for_children();
    // A token is spent by the one window it brings forward: whatever the shell was started
    // with is not the opener's, and a launch nobody clicked for gets none.
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
      envp = activation_token.empty() ? g_environ_unsetenv(envp, name)
                                      : g_environ_setenv(envp, name, activation_token.c_str(), TRUE);
    }
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv, envp, flags, nullptr, nullptr, &pid, &error)) {
      if (watch->on_failure) watch->on_failure(why_not_started(error));
      return;
    }
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &reap, watch.release(), &forget);
  });
}

}  // namespace brindel::gtk

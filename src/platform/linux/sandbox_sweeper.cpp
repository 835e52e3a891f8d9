/*
 * Both signal handlers end in soon(), which arms one timer for a single sweep of the leftovers of
 * finished processes.
 */
#include "platform/linux/sandbox_sweeper.hpp"

#include "core/guard.hpp"
#include "platform/linux/start/sandbox_leftovers.hpp"

namespace brindel::gtk {
namespace {

constexpr std::chrono::milliseconds kSweepDelay{1000};

}  // namespace

SandboxSweeper::SandboxSweeper(WindowParts& parts) {
  connections_.connect(parts.web_view, "web-process-terminated", G_CALLBACK(on_process_ended), this);
  connections_.connect(parts.web_view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void SandboxSweeper::soon() {
  // A sweep already waiting takes in later events and is not pushed back, so steady page loads
  // cannot keep postponing it: a process ending at 0 ms and a load finishing at 600 ms share the
  // sweep at about 1000 ms.
  if (!sweep_.active()) sweep_.once(kSweepDelay, [] { remove_sandbox_leftovers(Leftovers::Finished); });
}

void SandboxSweeper::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  guarded([data] { static_cast<SandboxSweeper*>(data)->soon(); });
}

void SandboxSweeper::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) guarded([data] { static_cast<SandboxSweeper*>(data)->soon(); });
}

}  // namespace brindel::gtk

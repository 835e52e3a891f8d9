#include "platform/linux/main_loop.hpp"

#include <glib.h>

#include "core/guard.hpp"

namespace brindel::gtk {
namespace {

void run_job(std::function<void()>& job) noexcept { guarded(job); }

}  // namespace

void invoke_on_main(std::function<void()> job) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    run_job(job);
    return;
  }
  // Always through a source, never g_main_context_invoke: that would run the job right
  // here on any thread that manages to acquire the context between two iterations.
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        run_job(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(job)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, main);
}

}  // namespace brindel::gtk

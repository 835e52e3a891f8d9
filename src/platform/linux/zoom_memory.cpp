/*
 * Applies the stored zoom level to the web view, then writes each later change back to the same
 * entry.
 */
#include "platform/linux/zoom_memory.hpp"

#include "core/guard.hpp"
#include "core/zoom.hpp"

namespace brindel::gtk {

ZoomMemory::ZoomMemory(WindowParts& parts) : parts_(parts) {
  // Without a store no handler is connected, which is why on_zoom uses the store unchecked.
  if (!parts_.services.state) return;
  if (const auto entry = parts_.services.state->entry(zoom::kEntry)) {
    if (const auto level = zoom::read_level(*entry)) {
      webkit_web_view_set_zoom_level(parts_.web_view, *level);
    } else {
      parts_.services.state->erase(zoom::kEntry);  // no level of the shell's: the next write drops it
    }
  }
  // Connected after the restore, so that setting the saved level does not itself trigger a put.
  connections_.connect(parts_.web_view, "notify::zoom-level", G_CALLBACK(on_zoom), this);
}

void ZoomMemory::on_zoom(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<ZoomMemory*>(data);
  guarded([self] {
    self->parts_.services.state->put(zoom::kEntry, zoom::write_level(webkit_web_view_get_zoom_level(self->parts_.web_view)));
  });
}

}  // namespace brindel::gtk

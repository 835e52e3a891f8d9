/*
 * Closes the window when the page closes itself, from an idle callback that runs after the signal
 * handler has returned.
 */
#include "platform/linux/page_close.hpp"

namespace brindel::gtk {

PageClose::PageClose(WindowParts& parts) : parts_(parts) {
  connections_.connect(parts_.web_view, "close", G_CALLBACK(on_close), this);
}

void PageClose::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<PageClose*>(data);
  self->closing_.idle([self] { gtk_window_close(self->parts_.window); });
}

}  // namespace brindel::gtk

#include "platform/linux/dropped_links.hpp"

#include <algorithm>
#include <string_view>

#include "core/guard.hpp"

namespace brindel::gtk {
namespace {

// The most addresses one drag is taken to carry; a list longer than that is cut.
constexpr std::size_t kMaxAddresses = 16;

void add_address(std::vector<std::string>& list, std::string_view text) {
  // A text/plain drag may carry anything; only a whole absolute URL counts.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return;
  const auto parsed = url::parse(text);
  if (!parsed) return;
  std::string href(parsed->href());
  if (list.size() < kMaxAddresses && std::find(list.begin(), list.end(), href) == list.end()) {
    list.push_back(std::move(href));
  }
}

}  // namespace

DroppedLinks::DroppedLinks(WindowParts& parts) : parts_(parts) {
  connections_.connect(parts_.web_view, "drag-data-received", G_CALLBACK(on_data), this);
  connections_.connect(parts_.web_view, "drag-drop", G_CALLBACK(on_drop), this);
}

bool DroppedLinks::take(const url::Url& url) {
  if (dropped_.empty() || std::chrono::steady_clock::now() - dropped_at_ > kLoadWithin) return false;
  const auto found = std::find(dropped_.begin(), dropped_.end(), url.href());
  if (found == dropped_.end()) return false;
  // One drop, one load: the engine loads the first address only.
  dropped_.clear();
  return true;
}

void DroppedLinks::on_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer self_data) {
  auto* self = static_cast<DroppedLinks*>(self_data);
  guarded([&] {
    if (context != self->offering_) {
      self->offering_ = context;
      self->offered_.clear();
    }
    if (g_auto(GStrv) uris = gtk_selection_data_get_uris(data)) {
      for (gchar** uri = uris; *uri; ++uri) add_address(self->offered_, *uri);
      return;
    }
    if (g_autofree gchar* text = reinterpret_cast<gchar*>(gtk_selection_data_get_text(data))) {
      // _NETSCAPE_URL and the like: the address, then its title on the next line.
      std::string_view all(text);
      add_address(self->offered_, all.substr(0, all.find('\n')));
    }
  });
}

gboolean DroppedLinks::on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self_data) {
  auto* self = static_cast<DroppedLinks*>(self_data);
  guarded([&] {
    self->dropped_ = context == self->offering_ ? self->offered_ : std::vector<std::string>();
    self->dropped_at_ = std::chrono::steady_clock::now();
  });
  return FALSE;
}

}  // namespace brindel::gtk

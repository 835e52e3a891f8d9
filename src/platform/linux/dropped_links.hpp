#pragma once
// Links the user drops on the page. The engine loads a link dropped outside any drop zone
// of the page in place, as a load of its own: its navigation carries no gesture and no
// sign of the drop. So the addresses a drop carries are kept here for a few seconds, and
// the page's delegate recognises the drop's load by its address and treats it as the
// user's link (core/navigation.hpp): another site goes to the browser and the chat stays.
// A drop the page takes (a text into the message box, files into the composer) loads
// nothing, and its addresses simply expire.
#include <chrono>
#include <string>
#include <vector>

#include "core/url/url.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class DroppedLinks final : public WindowFeature {
 public:
  // How long after the drop its load is recognised.
  static constexpr std::chrono::seconds kLoadWithin{5};

  explicit DroppedLinks(WindowParts& parts);

  // True, once, when `url` is an address the user has just dropped on the page.
  bool take(const url::Url& url);

 private:
  static void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);

  WindowParts& parts_;
  // The addresses the drag over the page offers (the engine asks for them while the
  // pointer moves), and those of the last drop.
  const void* offering_ = nullptr;  // the drag they belong to, compared only
  std::vector<std::string> offered_;
  std::vector<std::string> dropped_;
  std::chrono::steady_clock::time_point dropped_at_{};
  Connections connections_;
};

}  // namespace brindel::gtk

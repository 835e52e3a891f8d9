#pragma once
// The page's zoom from one run to the next: the level of the last run (the state file's
// "zoom" entry) is the first page's, and every change of it is kept.
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class ZoomMemory final : public WindowFeature {
 public:
  // Before the first page loads.
  explicit ZoomMemory(WindowParts& parts);

 private:
  static void on_zoom(GObject*, GParamSpec*, gpointer);

  WindowParts& parts_;
  Connections connections_;
};

}  // namespace brindel::gtk

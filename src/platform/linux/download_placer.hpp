#pragma once
// Downloads land in the user's download folder under a name the core chose; an existing
// file is never replaced. The end of each one, finished or failed, is a notice of the shell.
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class DownloadPlacer final : public WindowFeature {
 public:
  explicit DownloadPlacer(WindowParts& parts);

 private:
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer);

  WindowParts& parts_;
  Connections connections_;
};

}  // namespace brindel::gtk

#pragma once
// The downloads under way, kept in the state file (core/download_journal.hpp) as the engine
// makes their files, and dropped as each one ends; at start, what the last session cut off
// is removed and the user told once. Beside the download placer, which decides where a
// download goes: this only keeps track of what it placed.
#include <memory>

#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class DownloadJournal final : public WindowFeature {
 public:
  // Clears up after the last session first.
  explicit DownloadJournal(WindowParts& parts);

  struct Journal;

 private:
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer);

  WindowParts& parts_;
  // Shared with the downloads under way, which may outlast the window.
  std::shared_ptr<Journal> journal_;
  Connections connections_;
};

}  // namespace brindel::gtk

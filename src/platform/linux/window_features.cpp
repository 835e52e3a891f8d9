#include "platform/linux/window_features.hpp"

#include "platform/linux/download_gate.hpp"
#include "platform/linux/download_journal.hpp"
#include "platform/linux/download_placer.hpp"
#include "platform/linux/dropped_links.hpp"
#include "platform/linux/page_bar.hpp"
#include "platform/linux/page_close.hpp"
#include "platform/linux/page_delegate.hpp"
#include "platform/linux/page_dialogs.hpp"
#include "platform/linux/page_menu.hpp"
#include "platform/linux/page_recovery.hpp"
#include "platform/linux/sandbox_sweeper.hpp"
#include "platform/linux/shell_keys.hpp"
#include "platform/linux/spelling_languages.hpp"
#include "platform/linux/user_input.hpp"
#include "platform/linux/window_placement.hpp"
#include "platform/linux/zoom_memory.hpp"

namespace brindel::gtk {

template <class Feature, class... Needs>
Feature& WindowFeatures::attach(Needs&... needs) {
  auto feature = std::make_unique<Feature>(parts_, needs...);
  Feature& attached = *feature;
  features_.push_back(std::move(feature));
  return attached;
}

// The order rules, once:
// - A feature comes after the features it is given; they outlive it, since features are
//   detached in the reverse order.
// - Handlers of one signal run in the order their features connected them, and a handler
//   that takes an event (returns TRUE) ends it. So UserInput comes first, to hear every
//   press, also of a key the shell then takes for itself; ShellKeys comes before anything
//   else that listens to keys.
// - The page's delegate answers every navigation decision and ends it: features that only
//   hear those decisions (DownloadGate) come before it.
// - PageMenu rebuilds the context menu from the items it keeps: features that add items of
//   their own (SpellingLanguages) come after it.
// - DownloadGate comes before DownloadPlacer: it ends the emission for a download it
//   refuses, so the placer never places nor announces one.
// - Bars above the page appear in the order their features are attached.
// - Every feature is attached before the window is shown and its first page loads, so
//   what one sets up front (the window's size and place, the zoom) applies from the start.
WindowFeatures::WindowFeatures(WindowParts& parts) : parts_(parts) {
  auto& input = attach<UserInput>();
  attach<DownloadGate>(input);
  auto& drops = attach<DroppedLinks>();
  attach<PageDelegate>(drops);
  attach<PageMenu>(input);
  attach<SpellingLanguages>();
  attach<PageClose>();
  auto& bar = attach<PageBar>();
  auto& dialogs = attach<PageDialogs>(input);
  auto& recovery = attach<PageRecovery>(bar, dialogs);
  attach<ShellKeys>(recovery);
  attach<DownloadPlacer>();
  attach<DownloadJournal>();
  attach<SandboxSweeper>();
  attach<WindowPlacement>();
  attach<ZoomMemory>();
}

WindowFeatures::~WindowFeatures() {
  while (!features_.empty()) features_.pop_back();
}

}  // namespace brindel::gtk

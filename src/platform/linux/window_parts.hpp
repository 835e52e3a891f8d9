#pragma once
// What a feature of the main window is given: the window, its web view, the spec it was
// built from, the session services, and a handle that asynchronous replies check. The
// window is a host, as a browser's tab is for its helpers: each feature (keys, the user's
// presses, downloads, the page's dialogs, the bar above the page, the page's recovery, the
// sandbox's folders) is an object of its own that owns its state and its signal
// connections, attached in window_features.cpp. A new feature is one header, one source and
// one line there; this header and the window's do not change for it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "platform/linux/dbus/launcher_entry.hpp"
#include "core/url/url.hpp"
#include "platform/linux/dbus/shell_notices.hpp"
#include "platform/linux/state_store.hpp"
#include "platform/platform.hpp"

namespace brindel::gtk {

// The session's services the window's features use; each may be missing (a window outside
// the shell, a test), and a feature does without it then.
struct WindowServices {
  std::shared_ptr<notifications::freedesktop::LauncherEntry> launcher;
  // Notices of the shell's own (a download's end).
  std::shared_ptr<notifications::freedesktop::ShellNotices> notices;
  // Hears every press of a key, a mouse button or a finger in the window.
  std::function<void()> on_user_input;
  // What features keep from one run to the next, each in an entry of its own.
  std::shared_ptr<StateStore> state;
  // Hands `url` to the system's browser for a press of the user's on the shell's own
  // widgets (a button of the bar); never for the page.
  std::function<void(const url::Url& url)> open_in_browser;
};

struct WindowParts {
  // The application, or null for a window outside one.
  GtkApplication* app = nullptr;
  // Both owned by GTK (the window as a toplevel, the web view by the window). Features are
  // detached before either goes.
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  // Where bars above the page go, in the order they are added.
  GtkBox* top_slot = nullptr;
  const platform::WindowSpec* spec = nullptr;
  WindowServices services;
  // The window as the portable shell knows it; empty for a bare window.
  std::weak_ptr<platform::MainWindow> handle;
  // Expires when the features are detached: a reply that arrives later (a script's result,
  // a nested dialog's end) finds it expired and touches nothing of theirs.
  std::weak_ptr<const void> attached;
};

// A feature attached to the window. Its constructor connects what it needs and its
// destructor disconnects it (through the owners in glib/sources.hpp).
class WindowFeature {
 public:
  WindowFeature() = default;
  WindowFeature(const WindowFeature&) = delete;
  WindowFeature& operator=(const WindowFeature&) = delete;
  virtual ~WindowFeature() = default;
};

}  // namespace brindel::gtk

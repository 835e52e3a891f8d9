#pragma once
// The user's presses in the main window, seen before anything acts on them (an application
// event monitor): each press of a key or a mouse button lets the page open the browser once
// more (core/launch_guard.hpp), and the shell's own keys (core/shell_keys.hpp, Command as
// the primary modifier) reach the shell whatever the page does with them: the web view
// hands Command keys to the page first, and a page that does not answer would hold Cmd+R
// back. Keys typed into a page's dialog are the dialog's, except those that work over one.
// Main thread only. Objective-C++ only.
#include <objc/objc.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/shell_keys.hpp"
#include "core/zoom.hpp"

@class NSEvent;
@class NSWindow;

namespace brindel::platform::macos {

// The modifier set the key map reads from AppKit's modifier flags: Command is the primary
// modifier, Control one the map never uses; Caps Lock, the keypad and fn play no part.
[[nodiscard]] unsigned key_modifiers(unsigned long flags) noexcept;

// The key symbol of a character AppKit reports for a key: Latin-1 as it is, other Unicode
// as the key map numbers it; a key of the keypad as the keypad's own; none (0) for AppKit's
// function keys (arrows, F-keys), which are no keys of the shell's on a Mac.
[[nodiscard]] keys::Keysym keysym_of(char32_t character, bool keypad) noexcept;

// What the window needs for the presses.
class InputHost {
 public:
  virtual ~InputHost() = default;
  // The main window; nil once there is none.
  [[nodiscard]] virtual NSWindow* input_window() = 0;
  // A dialog of the page is open (as a sheet on the main window).
  [[nodiscard]] virtual bool page_dialog_open() = 0;
  // A press of a key or a mouse button in the main window itself.
  virtual void user_pressed() = 0;
  virtual void reload(bool bypass_cache) = 0;
  virtual void zoom(zoom::Step step) = 0;
  virtual void close_dialogs() = 0;
  virtual void close_window() = 0;
};

class ShellInput {
 public:
  explicit ShellInput(InputHost& host);
  ~ShellInput();
  ShellInput(const ShellInput&) = delete;
  ShellInput& operator=(const ShellInput&) = delete;

  // Installs the application's event monitor; once.
  void start();

  // One event before its dispatch; true when the shell took it (it goes no further).
  bool handle(NSEvent* event) noexcept;

 private:
  bool run(keys::Command command, bool over_dialog);

  InputHost& host_;
  id monitor_ = nil;
  // The monitor's block holds a weak reference: it may run once this is gone.
  std::shared_ptr<ShellInput*> self_;
};

}  // namespace brindel::platform::macos

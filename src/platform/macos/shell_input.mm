#include "platform/macos/shell_input.hpp"

#include <span>
#include <string>

#include "core/guard.hpp"
#include "core/unicode.hpp"
#include "platform/macos/cocoa_text.hpp"
#include "platform/macos/sdk.hpp"

namespace brindel::platform::macos {
namespace {

// AppKit's function keys (NSUpArrowFunctionKey and on) sit in this part of the private use
// area.
constexpr char32_t kFunctionKeysFirst = 0xF700;
constexpr char32_t kFunctionKeysLast = 0xF8FF;

// The first character of `text`; none for an empty one or one that does not decode.
char32_t first_character(NSString* text) {
  std::size_t length = 0;
  return unicode::decode_utf8(text_of(text), 0, length).value_or(0);
}

}  // namespace

unsigned key_modifiers(unsigned long flags) noexcept {
  unsigned modifiers = 0;
  if ((flags & NSEventModifierFlagShift) != 0) modifiers |= keys::kShift;
  if ((flags & NSEventModifierFlagCommand) != 0) modifiers |= keys::kPrimary;
  if ((flags & NSEventModifierFlagOption) != 0) modifiers |= keys::kAlt;
  if ((flags & NSEventModifierFlagControl) != 0) modifiers |= keys::kOther;
  return modifiers;
}

keys::Keysym keysym_of(char32_t character, bool keypad) noexcept {
  if (character == 0) return 0;
  if (character >= kFunctionKeysFirst && character <= kFunctionKeysLast) return 0;
  if (keypad) {
    if (character >= '0' && character <= '9') return keys::sym::kKp0 + (character - '0');
    switch (character) {
      case '+':
        return keys::sym::kKpAdd;
      case '-':
        return keys::sym::kKpSubtract;
      case '*':
        return 0xffaa;
      case '.':
        return 0xffae;
      case '/':
        return 0xffaf;
      case '=':
        return 0xffbd;
      default:
        break;
    }
  }
  if (character < 0x20 || character == 0x7F) return 0;
  if (character <= 0xFF) return character;
  if (character > 0x10FFFF) return 0;
  return 0x01000000 + character;
}

ShellInput::ShellInput(InputHost& host) : host_(host), self_(std::make_shared<ShellInput*>(this)) {}

ShellInput::~ShellInput() {
  *self_ = nullptr;
  if (monitor_ != nil) {
    [NSEvent removeMonitor:monitor_];
    [monitor_ release];
  }
}

void ShellInput::start() {
  if (monitor_ != nil) return;
  const std::weak_ptr<ShellInput*> weak = self_;
  const NSEventMask mask = NSEventMaskKeyDown | NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown |
                           NSEventMaskOtherMouseDown;
  monitor_ = [NSEvent addLocalMonitorForEventsMatchingMask:mask
                                                   handler:^NSEvent*(NSEvent* event) {
                                                     const auto alive = weak.lock();
                                                     if (alive && *alive != nullptr && (*alive)->handle(event)) {
                                                       return nil;
                                                     }
                                                     return event;
                                                   }];
  // The monitor is the application's; removeMonitor: wants it back.
  [monitor_ retain];
}

bool ShellInput::handle(NSEvent* event) noexcept {
  return guarded(false, [&] {
    NSWindow* window = host_.input_window();
    if (event == nil || window == nil) return false;
    NSWindow* target = [event window];
    const bool in_window = target == window;
    const bool in_dialog = target != nil && target == [window attachedSheet];
    if (!in_window && !in_dialog) return false;  // another window's: the About panel, say

    const NSEventType type = [event type];
    if (type != NSEventTypeKeyDown) {
      if (in_window) host_.user_pressed();
      return false;
    }
    // Keys typed into the page's dialog are no request of the page's.
    if (in_window) host_.user_pressed();

    const unsigned long flags = [event modifierFlags];
    const bool keypad = (flags & NSEventModifierFlagNumericPad) != 0;
    const keys::Keysym keysym = keysym_of(first_character([event charactersIgnoringModifiers]), keypad);
    // With Command held, a layout of another script gives the Latin character it shares the
    // key with: the key map's fallback for Cmd+R under a Cyrillic layout.
    const std::array<keys::Keysym, 1> same_key{keysym_of(first_character([event characters]), keypad)};
    const keys::KeyPress press{keysym, key_modifiers(flags),
                               same_key[0] != 0 && same_key[0] != keysym ? std::span<const keys::Keysym>(same_key)
                                                                          : std::span<const keys::Keysym>()};
    const auto command = keys::command_for(press);
    if (!command) return false;
    const bool over_dialog = in_dialog || host_.page_dialog_open();
    if (over_dialog && !keys::works_over_page_dialog(*command)) return false;  // the dialog's key
    return run(*command, over_dialog);
  });
}

bool ShellInput::run(keys::Command command, bool over_dialog) {
  switch (command) {
    case keys::Command::Reload:
    case keys::Command::ReloadBypassingCache:
      // The page's open dialog is answered by the reload itself.
      host_.reload(command == keys::Command::ReloadBypassingCache);
      return true;
    case keys::Command::ZoomIn:
      host_.zoom(zoom::Step::In);
      return true;
    case keys::Command::ZoomOut:
      host_.zoom(zoom::Step::Out);
      return true;
    case keys::Command::ZoomReset:
      host_.zoom(zoom::Step::Reset);
      return true;
    case keys::Command::CloseWindow:
      // The File menu closes the window; over a sheet the window would only beep.
      if (!over_dialog) return false;
      host_.close_dialogs();
      host_.close_window();
      return true;
    case keys::Command::Quit:
      // The application menu quits; the page's question is answered first.
      if (over_dialog) host_.close_dialogs();
      return false;
    case keys::Command::ToggleFullScreen:
    case keys::Command::Back:
    case keys::Command::Forward:
    case keys::Command::Home:
      // No such keys on a Mac: F11 and Option with the arrows are the system's and the
      // text fields' there.
      return false;
  }
  return false;
}

}  // namespace brindel::platform::macos

/*
 * Turns a key press into a shell command by searching one constant table of symbol, modifiers and
 * command. `command_for` looks up the key's own symbol first and then, for some keys, the symbols
 * the same key gives elsewhere, all through `bound`; an empty result means the press is not a
 * shell shortcut. `works_over_page_dialog` is a separate question about a command already found.
 * No state is kept between presses.
 */
#include "core/shell_keys.hpp"

#include <array>

namespace brindel::keys {
namespace {

// A letter's keysym must be entered in lower case, because `bound` lowers the pressed symbol but
// not the table's. `modifiers` is the exact set to be held, not a minimum.
struct Binding {
  Keysym keysym;
  unsigned modifiers;
  Command command;
};

// Zoom keys allow Shift beside the primary modifier: on many layouts "+" is Shift+"=".
// Ctrl+0 takes no Shift, which gives another character on many layouts. (The keypad's 0
// without Num Lock is Insert, and Ctrl+Insert copies: left alone.)
constexpr std::array kBindings{
    Binding{sym::kQ, kPrimary, Command::Quit},
    Binding{sym::kW, kPrimary, Command::CloseWindow},
    Binding{sym::kF5, 0, Command::Reload},
    Binding{sym::kR, kPrimary, Command::Reload},
    Binding{sym::kF5, kPrimary, Command::ReloadBypassingCache},
    Binding{sym::kR, kPrimary | kShift, Command::ReloadBypassingCache},
    Binding{sym::kF11, 0, Command::ToggleFullScreen},
    Binding{sym::kEqual, kPrimary, Command::ZoomIn},
    Binding{sym::kEqual, kPrimary | kShift, Command::ZoomIn},
    Binding{sym::kPlus, kPrimary, Command::ZoomIn},
    Binding{sym::kPlus, kPrimary | kShift, Command::ZoomIn},
    Binding{sym::kKpAdd, kPrimary, Command::ZoomIn},
    Binding{sym::kKpAdd, kPrimary | kShift, Command::ZoomIn},
    Binding{sym::kMinus, kPrimary, Command::ZoomOut},
    Binding{sym::kMinus, kPrimary | kShift, Command::ZoomOut},
    Binding{sym::kUnderscore, kPrimary, Command::ZoomOut},
    Binding{sym::kUnderscore, kPrimary | kShift, Command::ZoomOut},
    Binding{sym::kKpSubtract, kPrimary, Command::ZoomOut},
    Binding{sym::kKpSubtract, kPrimary | kShift, Command::ZoomOut},
    Binding{sym::k0, kPrimary, Command::ZoomReset},
    Binding{sym::kKp0, kPrimary, Command::ZoomReset},
    Binding{sym::kLeft, kAlt, Command::Back},
    Binding{sym::kKpLeft, kAlt, Command::Back},
    Binding{sym::kBack, 0, Command::Back},
    Binding{sym::kRight, kAlt, Command::Forward},
    Binding{sym::kKpRight, kAlt, Command::Forward},
    Binding{sym::kForward, 0, Command::Forward},
    Binding{sym::kHome, kAlt, Command::Home},
    Binding{sym::kKpHome, kAlt, Command::Home},
};

// Letters match in either case, so Caps Lock (or Shift where Shift is part of the chord)
// never stops a shortcut.
constexpr Keysym lower(Keysym keysym) noexcept {
  // Keysyms of Latin letters equal their ASCII codes, so 'R' (0x52) plus 0x20 gives 0x72, which is
  // `kR`. Other symbols pass unchanged.
  return keysym >= 'A' && keysym <= 'Z' ? keysym + ('a' - 'A') : keysym;
}

std::optional<Command> bound(Keysym keysym, unsigned modifiers) noexcept {
  const Keysym key = lower(keysym);
  for (const Binding& binding : kBindings) {
    // Equality, not a bit test: Ctrl+Alt+Q finds nothing although Ctrl+Q is bound. No pair of
    // symbol and modifiers occurs twice in the table, so the order of its rows does not matter.
    if (binding.keysym == key && binding.modifiers == modifiers) return binding.command;
  }
  return std::nullopt;
}

constexpr bool latin_letter_or_digit(Keysym keysym) noexcept {
  const Keysym key = lower(keysym);
  return (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
}

}  // namespace

std::optional<Command> command_for(const KeyPress& press) noexcept {
  if ((press.modifiers & kOther) != 0) return std::nullopt;
  if (auto command = bound(press.keysym, press.modifiers)) return command;
  // Must stay between the two lookups: before the first it would refuse Ctrl+Q itself, and without
  // it Ctrl+A would quit where the same key gives "q" in another group.
  if (latin_letter_or_digit(press.keysym)) return std::nullopt;
  for (const Keysym other : press.same_key) {
    // The modifiers stay those of the press, even if the other symbol would need Shift to be
    // typed.
    if (auto command = bound(other, press.modifiers)) return command;
  }
  return std::nullopt;
}

bool works_over_page_dialog(Command command) noexcept {
  // There is no default case, so a compiler that checks enum switches can point out a new command
  // nobody has decided on here.
  switch (command) {
    case Command::Quit:
    case Command::CloseWindow:
    case Command::Reload:
    case Command::ReloadBypassingCache:
      return true;
    case Command::ToggleFullScreen:
    case Command::ZoomIn:
    case Command::ZoomOut:
    case Command::ZoomReset:
    case Command::Back:
    case Command::Forward:
    case Command::Home:
      return false;
  }
  return false;
}

}  // namespace brindel::keys

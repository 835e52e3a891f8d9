#pragma once
// The keys the shell keeps for itself, whatever the page does with the rest. One table for
// every backend, so a shortcut means the same thing on every desktop and under every
// keyboard layout.
//
// Keys are X11 keysyms, the numbering GDK uses as is; another backend translates its own
// key codes into them. A shortcut is matched by the key's own symbol first. When that means
// nothing here and is not a Latin letter or a digit, the symbols the same physical key gives
// elsewhere are tried (the other shift levels of the active layout, then the layout's other
// groups), as browsers do: Ctrl+Q quits with a Russian layout active (the key gives "й" there
// and "q" in the Latin group beside it), and Ctrl+0 resets the zoom on AZERTY (where the key
// gives "à", and "0" only with Shift). A layout's own letters and digits keep their meaning:
// with French and US layouts side by side, Ctrl+A on the key that is Q in the US group
// selects all and never quits.
#include <cstdint>
#include <optional>
#include <span>

namespace brindel::keys {

using Keysym = std::uint32_t;

// The modifiers that decide a shortcut. Caps Lock and Num Lock are never among them: a
// backend leaves them out, and letters are matched in either case.
enum Modifier : unsigned {
  kShift = 1U << 0U,
  // Control on Linux; Command on macOS.
  kPrimary = 1U << 1U,
  // Alt (Option).
  kAlt = 1U << 2U,
  // Any further one (Super, Hyper, Meta; Control on macOS): a press with it held is never a
  // shortcut of the shell's.
  kOther = 1U << 3U,
};

enum class Command {
  Quit,
  CloseWindow,
  Reload,
  ReloadBypassingCache,
  ToggleFullScreen,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Back,
  Forward,
  // The app page, while the window shows a page of another site.
  Home,
};

struct KeyPress {
  // What the key gives under the active layout with the modifiers held.
  Keysym keysym = 0;
  // A set of Modifier bits.
  unsigned modifiers = 0;
  // What the same physical key gives elsewhere, in the order tried: the active group's
  // other levels, then the other groups. May be empty.
  std::span<const Keysym> same_key{};
};

// The shell's command for a press, if it is one of the shell's keys.
[[nodiscard]] std::optional<Command> command_for(const KeyPress& press) noexcept;

// Commands the user can give while a dialog of the page waits for an answer: the dialog is
// answered as cancelled and the command runs. Every other key belongs to the dialog.
[[nodiscard]] bool works_over_page_dialog(Command command) noexcept;

// The symbols of the keys the tables above name, for backends and tests.
namespace sym {
inline constexpr Keysym k0 = 0x30;
inline constexpr Keysym kEqual = 0x3d;
inline constexpr Keysym kPlus = 0x2b;
inline constexpr Keysym kMinus = 0x2d;
inline constexpr Keysym kUnderscore = 0x5f;
inline constexpr Keysym kQ = 0x71;
inline constexpr Keysym kR = 0x72;
inline constexpr Keysym kW = 0x77;
inline constexpr Keysym kHome = 0xff50;
inline constexpr Keysym kLeft = 0xff51;
inline constexpr Keysym kRight = 0xff53;
inline constexpr Keysym kKpHome = 0xff95;
inline constexpr Keysym kKpLeft = 0xff96;
inline constexpr Keysym kKpRight = 0xff98;
inline constexpr Keysym kKpAdd = 0xffab;
inline constexpr Keysym kKpSubtract = 0xffad;
inline constexpr Keysym kKp0 = 0xffb0;
inline constexpr Keysym kF5 = 0xffc2;
inline constexpr Keysym kF11 = 0xffc8;
// The keyboard's Back and Forward keys (XF86Back, XF86Forward).
inline constexpr Keysym kBack = 0x1008ff26;
inline constexpr Keysym kForward = 0x1008ff27;
}  // namespace sym

}  // namespace brindel::keys

/*
 * Checks which key presses the shell takes for itself and which it leaves to the page. Each row of
 * one table becomes a KeyPress, made of the symbol, the modifiers held and the other symbols on
 * the same key, and command_for must answer with a command or with nothing. The rows cover US,
 * Russian and AZERTY layouts, where the same chord arrives as different symbols. A separate table
 * checks which of those commands still work while a page dialog is open.
 */
#include "core/shell_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using brindel::keys::Command;
using brindel::keys::command_for;
using brindel::keys::Keysym;
using brindel::keys::KeyPress;
using namespace brindel::keys;

// Symbols of other layouts, as X11 numbers them.
constexpr Keysym kCyrillicShortI = 0x6ca;  // й, on the key that is Q in a US layout
constexpr Keysym kCyrillicShortICap = 0x6ea;
constexpr Keysym kCyrillicTse = 0x6c3;  // ц: W
constexpr Keysym kCyrillicTseCap = 0x6e3;
constexpr Keysym kCyrillicKa = 0x6cb;  // к: R
constexpr Keysym kCyrillicKaCap = 0x6eb;
constexpr Keysym kCyrillicEf = 0x6c6;  // ф: A
constexpr Keysym kAgrave = 0xe0;  // à: AZERTY's 0 key unshifted
constexpr Keysym kAmpersand = 0x26;  // &: AZERTY's 1 key unshifted
constexpr Keysym kParenRight = 0x29;
// Pressed by itself it arrives with kOther set, and must not count as a command.
constexpr Keysym kSuperL = 0xffeb;

// One press and the answer expected for it. The first field only names the row in failure
// messages.
struct Case {
  std::string what;
  // X11 numbers Latin-1 symbols by their character codes, so rows can write 'q' or '0' directly;
  // other symbols need the constants above or those in sym.
  Keysym keysym;
  // Must match the command's chord, not merely contain it: Ctrl+Q quits, while Ctrl+Alt+Q and
  // Super+Ctrl+Q do not.
  unsigned modifiers;
  // What the same physical key gives at other shift levels or in other layout groups. It lets a
  // press be recognised when its own symbol is not a Latin letter or digit: Ctrl with й finds 'q'
  // here and quits.
  std::vector<Keysym> same_key;
  // No value means that the shell does not claim the press.
  std::optional<Command> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Holds no state of its own; it only ties the test body to the table of cases.
class ShellKeys : public testing::TestWithParam<Case> {};

// Three rules meet in the table. A Latin letter or digit keeps its own meaning, so 'a' with 'q'
// among its other symbols is not Quit. Otherwise the other symbols may decide, so à with '0'
// resets the zoom. Shift is read from the modifiers and not from the capital: 'R' with Ctrl alone
// is a plain reload, and with Ctrl+Shift it bypasses the cache. Shift is accepted for + and _,
// which need it on a US layout, but not for 0.
TEST_P(ShellKeys, MapsThePressToTheShellsCommandOrNone) {
  const Case& c = GetParam();
  // The fields are filled by position, so their order here has to follow the declaration of
  // KeyPress.
  const KeyPress press{c.keysym, c.modifiers, c.same_key};
  EXPECT_EQ(command_for(press), c.expected) << c.what;
}

// The last argument names each test by its index, such as case0, because GoogleTest allows only
// letters, digits and underscores in these names and the row texts hold spaces and plus signs.
// Inserting a row therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellKeys,
    testing::Values(
        // A US layout, as browsers bind these keys.
        Case{"Ctrl+Q", 'q', kPrimary, {}, Command::Quit},
        Case{"Ctrl+W", 'w', kPrimary, {}, Command::CloseWindow},
        Case{"F5", sym::kF5, 0, {}, Command::Reload},
        Case{"Ctrl+R", 'r', kPrimary, {}, Command::Reload},
        Case{"Ctrl+F5", sym::kF5, kPrimary, {}, Command::ReloadBypassingCache},
        Case{"Ctrl+Shift+R gives R", 'R', kPrimary | kShift, {'r'}, Command::ReloadBypassingCache},
        Case{"F11", sym::kF11, 0, {}, Command::ToggleFullScreen},
        Case{"Ctrl+=", '=', kPrimary, {'+'}, Command::ZoomIn},
        Case{"Ctrl+Shift+= gives +", '+', kPrimary | kShift, {'='}, Command::ZoomIn},
        Case{"Ctrl+keypad +", sym::kKpAdd, kPrimary, {}, Command::ZoomIn},
        Case{"Ctrl+-", '-', kPrimary, {'_'}, Command::ZoomOut},
        Case{"Ctrl+Shift+- gives _", '_', kPrimary | kShift, {'-'}, Command::ZoomOut},
        Case{"Ctrl+keypad -", sym::kKpSubtract, kPrimary, {}, Command::ZoomOut},
        Case{"Ctrl+0", '0', kPrimary, {')'}, Command::ZoomReset},
        Case{"Ctrl+keypad 0", sym::kKp0, kPrimary, {}, Command::ZoomReset},
        Case{"Alt+Left", sym::kLeft, kAlt, {}, Command::Back},
        Case{"Alt+keypad Left", sym::kKpLeft, kAlt, {}, Command::Back},
        Case{"the Back key", sym::kBack, 0, {}, Command::Back},
        Case{"Alt+Right", sym::kRight, kAlt, {}, Command::Forward},
        Case{"the Forward key", sym::kForward, 0, {}, Command::Forward},
        Case{"Alt+Home", sym::kHome, kAlt, {}, Command::Home},
        Case{"Alt+keypad Home", sym::kKpHome, kAlt, {}, Command::Home},
        // Caps Lock gives capitals; the backend leaves Lock itself out.
        Case{"Ctrl+Q under Caps Lock", 'Q', kPrimary, {'q'}, Command::Quit},
        Case{"Ctrl+R under Caps Lock", 'R', kPrimary, {'r'}, Command::Reload},
        // Other chords of the same keys are the page's.
        Case{"Q alone", 'q', 0, {}, std::nullopt},
        Case{"Ctrl+Shift+Q", 'Q', kPrimary | kShift, {'q'}, std::nullopt},
        Case{"Ctrl+Alt+Q", 'q', kPrimary | kAlt, {}, std::nullopt},
        Case{"Super+Ctrl+Q", 'q', kPrimary | kOther, {}, std::nullopt},
        Case{"Super+F5", sym::kF5, kOther, {}, std::nullopt},
        Case{"Shift+F5", sym::kF5, kShift, {}, std::nullopt},
        Case{"Alt+F11", sym::kF11, kAlt, {}, std::nullopt},
        Case{"Ctrl+Shift+0 gives )", ')', kPrimary | kShift, {'0'}, std::nullopt},
        Case{"Left alone", sym::kLeft, 0, {}, std::nullopt},
        Case{"Ctrl+Left", sym::kLeft, kPrimary, {}, std::nullopt},
        Case{"Home alone", sym::kHome, 0, {}, std::nullopt},
        Case{"Ctrl+A", 'a', kPrimary, {}, std::nullopt},
        Case{"the Super key alone", kSuperL, kOther, {}, std::nullopt},
        // A Russian layout beside a US one: the key's symbol in the Latin group decides.
        Case{"Ctrl+Q, Russian active", kCyrillicShortI, kPrimary, {kCyrillicShortICap, 'q', 'Q'}, Command::Quit},
        Case{"Ctrl+W, Russian active", kCyrillicTse, kPrimary, {kCyrillicTseCap, 'w', 'W'}, Command::CloseWindow},
        Case{"Ctrl+R, Russian active", kCyrillicKa, kPrimary, {kCyrillicKaCap, 'r', 'R'}, Command::Reload},
        Case{"Ctrl+Shift+R, Russian active", kCyrillicKaCap, kPrimary | kShift, {kCyrillicKa, 'r', 'R'},
             Command::ReloadBypassingCache},
        Case{"Ctrl+R, Russian under Caps Lock", kCyrillicKaCap, kPrimary, {kCyrillicKa, 'R', 'r'}, Command::Reload},
        Case{"Ctrl+A, Russian active", kCyrillicEf, kPrimary, {0x6e6, 'a', 'A'}, std::nullopt},
        Case{"Russian letter alone", kCyrillicShortI, 0, {kCyrillicShortICap, 'q', 'Q'}, std::nullopt},
        // AZERTY: digits sit on the shift level of the number row.
        Case{"Ctrl+0 on AZERTY", kAgrave, kPrimary, {'0'}, Command::ZoomReset},
        Case{"Ctrl+1 on AZERTY", kAmpersand, kPrimary, {'1'}, std::nullopt},
        Case{"Ctrl+- on AZERTY (the 6 key)", '-', kPrimary, {'6'}, Command::ZoomOut},
        Case{"Ctrl+Shift+à gives 0 with Shift", '0', kPrimary | kShift, {kAgrave}, std::nullopt},
        // French and US side by side: a layout's own letters and digits keep their meaning.
        Case{"Ctrl+A on the key that is Q in the US group", 'a', kPrimary, {'A', 'q', 'Q'}, std::nullopt},
        Case{"Ctrl+Q on the key that is A in the US group", 'q', kPrimary, {'Q', 'a', 'A'}, Command::Quit},
        Case{"Ctrl+Z on the key that is W in the US group", 'z', kPrimary, {'Z', 'w', 'W'}, std::nullopt},
        Case{"a digit keeps its meaning", '1', kPrimary, {'!', '0'}, std::nullopt},
        Case{"Ctrl+) falls back to nothing bound", kParenRight, kPrimary, {'5'}, std::nullopt}),
    [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// Quitting, closing and both kinds of reload must stay within reach when a page holds the user in
// a dialog. Zoom, full screen and navigation are refused there. A new command needs its own row,
// as nothing here checks that the table is complete.
TEST(ShellKeys, OnlyQuitCloseAndReloadWorkOverAPageDialog) {
  const std::vector<std::pair<Command, bool>> table{
      {Command::Quit, true},           {Command::CloseWindow, true},      {Command::Reload, true},
      {Command::ReloadBypassingCache, true}, {Command::ToggleFullScreen, false}, {Command::ZoomIn, false},
      {Command::ZoomOut, false},       {Command::ZoomReset, false},       {Command::Back, false},
      {Command::Forward, false},       {Command::Home, false},
  };
  for (const auto& [command, over_dialog] : table) {
    // The command is printed as its number, which is what to look up when a row fails.
    EXPECT_EQ(works_over_page_dialog(command), over_dialog) << static_cast<int>(command);
  }
}

}  // namespace

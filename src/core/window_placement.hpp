#pragma once
// Where the main window opens, and what it keeps of its place for the next run. The
// configured sizes are the first window's; they are adapted to the screen the window opens
// on, so that the whole window (the window manager's frame included) fits the monitor's
// work area, the part of it panels and docks leave free, and its minimum size never keeps
// it from fitting. What the window kept of an earlier run (size, position, maximised) comes
// back, brought onto the screens present now: a window is never placed off screen. Pure:
// the backend says what the screens are and applies the answer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::window_placement {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The room the window manager's frame takes around the window's content.
struct Frame {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// What a frame is taken to be before one has been seen: a title bar and thin borders, on
// the large side of what window managers draw.
inline constexpr Frame kUsualFrame{4, 4, 40, 4};

// The largest coordinate or size read back: far beyond any screen, small enough that sums
// of a few never overflow.
inline constexpr int kMaxCoordinate = 1 << 20;
// The largest frame side read back.
inline constexpr int kMaxFrameSide = 200;

// What the window keeps from one run to the next. The size is the content's; the position
// is the frame's top-left corner in the screen's coordinates, kept only where the display
// server tells it (not on Wayland), as is the frame seen around the window.
struct Saved {
  std::optional<Size> size;
  std::optional<Point> position;
  std::optional<Frame> frame;
  bool maximized = false;
  friend bool operator==(const Saved&, const Saved&) = default;
};

// The name of its entry in the state file.
inline constexpr std::string_view kEntry = "window";

// Every field is checked on its own: one that is missing, of the wrong type or beyond
// reason is left out (its default applies); text that is no JSON object gives nothing.
[[nodiscard]] Saved read_saved(std::string_view json);
[[nodiscard]] std::string write_saved(const Saved& saved);

struct Screens {
  // The work area of each monitor, in the screen's coordinates.
  std::vector<Rect> work_areas;
  // The monitor a window goes to when nothing says otherwise.
  std::size_t primary = 0;
};

struct Placement {
  Size size;
  Size minimum;
  // Where the frame's top-left corner goes; none: the window manager places the window.
  std::optional<Point> position;
  bool maximized = false;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The window's first size, minimum size, position and maximised state. The monitor it goes
// to is the one the saved place overlaps most, or else the primary one; a saved position
// that overlaps no monitor is dropped (the window manager places the window). The size
// (the saved one, else `configured`) shrinks as far as that monitor's work area requires
// with the frame (the one seen last time, else kUsualFrame) around it, the minimum as far
// as the smallest monitor's does, and the position moves the whole frame into the work
// area. Without a usable work
// area, the configured sizes and the saved size stand as they are.
[[nodiscard]] Placement place(Size configured, Size configured_minimum, const Saved& saved, const Screens& screens);

}  // namespace brindel::window_placement

/*
 * Turns the window's kept state into JSON text and back, and fits a window's size, minimum and
 * position to the monitors present. Reading bounds every number, so placement can add a few of
 * them in plain int. Placement works in a fixed order: drop unusable work areas, choose a monitor,
 * limit the minimum, limit the size by that minimum, then move the position using the final size.
 * It holds no state between calls.
 */
#include "core/window_placement.hpp"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace brindel::window_placement {
namespace {

using nlohmann::json;

// A work area smaller than this is a monitor that reports nonsense, not one to fit into.
constexpr int kSmallestWorkArea = 100;

// Gives none for a missing key, a value written as a fraction (800.0 counts as one) or a number
// out of range.
std::optional<int> whole_number(const json& object, const char* key, int lowest, int highest) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  // Read as the widest integer first: the reader keeps what the text said, unsigned or not.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    // The upper bound goes first: a value that passes it fits a signed 64-bit integer, so the cast
    // cannot turn a huge number negative. This needs highest to be zero or more.
    if (value > static_cast<std::uint64_t>(highest) || static_cast<std::int64_t>(value) < lowest) return std::nullopt;
    return static_cast<int>(value);
  }
  const auto value = found->get<std::int64_t>();
  if (value < lowest || value > highest) return std::nullopt;
  return static_cast<int>(value);
}

// The shared area in square pixels, 64-bit because a product of two sides can exceed int. Both
// sides are tested, since two negative ones would multiply to a positive area; rectangles that
// merely touch share 0.
std::int64_t overlap(const Rect& a, const Rect& b) {
  const std::int64_t width =
      std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) - std::max(a.x, b.x);
  const std::int64_t height =
      std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

// std::clamp is undefined when the bounds cross, which happens when the frame is larger than the
// work area; the lowest value then wins, keeping the top-left corner in view.
int clamp_to(int value, int lowest, int highest) { return highest < lowest ? lowest : std::clamp(value, lowest, highest); }

}  // namespace

Saved read_saved(std::string_view text) {
  Saved saved;
  // The false turns exceptions off: malformed text yields a discarded value.
  const json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return saved;
  const auto width = whole_number(value, "width", 1, kMaxCoordinate);
  const auto height = whole_number(value, "height", 1, kMaxCoordinate);
  if (width && height) saved.size = Size{*width, *height};
  const auto x = whole_number(value, "x", -kMaxCoordinate, kMaxCoordinate);
  const auto y = whole_number(value, "y", -kMaxCoordinate, kMaxCoordinate);
  if (x && y) saved.position = Point{*x, *y};
  const auto frame = value.find("frame");
  if (frame != value.end() && frame->is_object()) {
    const auto left = whole_number(*frame, "left", 0, kMaxFrameSide);
    const auto right = whole_number(*frame, "right", 0, kMaxFrameSide);
    const auto top = whole_number(*frame, "top", 0, kMaxFrameSide);
    const auto bottom = whole_number(*frame, "bottom", 0, kMaxFrameSide);
    if (left && right && top && bottom) saved.frame = Frame{*left, *right, *top, *bottom};
  }
  const auto maximized = value.find("maximized");
  saved.maximized = maximized != value.end() && maximized->is_boolean() && maximized->get<bool>();
  return saved;
}

std::string write_saved(const Saved& saved) {
  json value = json::object();
  if (saved.size) {
    value["width"] = saved.size->width;
    value["height"] = saved.size->height;
  }
  if (saved.position) {
    value["x"] = saved.position->x;
    value["y"] = saved.position->y;
  }
  if (saved.frame) {
    value["frame"] = {{"left", saved.frame->left},
                      {"right", saved.frame->right},
                      {"top", saved.frame->top},
                      {"bottom", saved.frame->bottom}};
  }
  value["maximized"] = saved.maximized;
  return value.dump();
}

Placement place(Size configured, Size configured_minimum, const Saved& saved, const Screens& screens) {
  Placement placement;
  placement.maximized = saved.maximized;
  placement.size = saved.size.value_or(configured);
  placement.minimum = configured_minimum;

  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < screens.work_areas.size(); ++i) {
    const Rect& area = screens.work_areas[i];
    // These limits keep the int sums of an area's origin and size from overflowing.
    if (area.width >= kSmallestWorkArea && area.height >= kSmallestWorkArea && area.width <= kMaxCoordinate &&
        area.height <= kMaxCoordinate && area.x >= -kMaxCoordinate && area.x <= kMaxCoordinate &&
        area.y >= -kMaxCoordinate && area.y <= kMaxCoordinate) {
      usable.push_back(i);
    }
  }
  if (usable.empty()) return placement;

  const Frame frame = saved.frame.value_or(kUsualFrame);
  // The monitor: the one the saved place overlaps most; else the primary one.
  std::optional<std::size_t> chosen;
  if (saved.position) {
    const Rect outer{saved.position->x, saved.position->y, placement.size.width + frame.left + frame.right,
                     placement.size.height + frame.top + frame.bottom};
    std::int64_t best = 0;
    for (std::size_t i : usable) {
      const std::int64_t shared = overlap(outer, screens.work_areas[i]);
      // Strictly greater, so a tie keeps the earlier monitor and zero overlap chooses none.
      if (shared > best) {
        best = shared;
        chosen = i;
      }
    }
  }
  const bool keeps_position = chosen.has_value();
  if (!chosen) {
    // Searching the usable indices also covers a primary index that is out of range.
    chosen = std::find(usable.begin(), usable.end(), screens.primary) != usable.end() ? screens.primary : usable.front();
  }
  const Rect& area = screens.work_areas[*chosen];

  const auto room_in = [&frame](const Rect& work_area) {
    // Wide frame sides can exceed a small work area; at least 1 keeps the clamps below valid.
    return Size{std::max(1, work_area.width - frame.left - frame.right),
                std::max(1, work_area.height - frame.top - frame.bottom)};
  };
  const Size room = room_in(area);
  // The minimum lets the window fit every monitor present, should it be moved to another.
  Size smallest = room;
  for (std::size_t i : usable) {
    const Size other = room_in(screens.work_areas[i]);
    // Width and height shrink separately: rooms of 1912x1000 and 1072x1800 give 1072x1000.
    smallest = {std::min(smallest.width, other.width), std::min(smallest.height, other.height)};
  }
  // Must precede the size: this minimum never exceeds the chosen monitor's room, so the next
  // clamp's bounds cannot cross.
  placement.minimum = {std::clamp(configured_minimum.width, 1, smallest.width),
                       std::clamp(configured_minimum.height, 1, smallest.height)};
  // With the usual frame, a 1366x728 work area leaves 1358x684, so a 1400x900 window shrinks to
  // that.
  placement.size = {std::clamp(placement.size.width, placement.minimum.width, room.width),
                    std::clamp(placement.size.height, placement.minimum.height, room.height)};
  if (keeps_position) {
    // Measured again because the size may have changed. An outer width of 1008 in a 1366 wide area
    // at x 0 moves a saved x of 500 to 358.
    const int outer_width = placement.size.width + frame.left + frame.right;
    const int outer_height = placement.size.height + frame.top + frame.bottom;
    placement.position = Point{clamp_to(saved.position->x, area.x, area.x + area.width - outer_width),
                               clamp_to(saved.position->y, area.y, area.y + area.height - outer_height)};
  }
  return placement;
}

}  // namespace brindel::window_placement

/*
 * Checks how a window's size, minimum and position are worked out from the configured sizes, the
 * saved state and the work areas of the monitors. The saved state is read from JSON, goes into the
 * placement together with the screens, and is written back in the same form. Fixed rows give exact
 * results, a sweep over many positions checks that the frame stays on one monitor, and the last
 * tests cover reading and writing.
 */
#include "core/window_placement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace brindel::window_placement;

constexpr Size kConfigured{1280, 860};
constexpr Size kMinimum{380, 600};
// A frame as openbox draws it.
constexpr Frame kThin{1, 1, 21, 4};

// The second member is the index of the primary monitor.
Screens one(Rect area) { return Screens{{area}, 0}; }

// Turns a placement into text for failure messages, leaving out a position that is not set.
std::string describe(const Placement& p) {
  std::string text = std::to_string(p.size.width) + "x" + std::to_string(p.size.height) + " min " +
                     std::to_string(p.minimum.width) + "x" + std::to_string(p.minimum.height);
  if (p.position) text += " at " + std::to_string(p.position->x) + "," + std::to_string(p.position->y);
  return text + (p.maximized ? " maximized" : "");
}

struct Case {
  const char* what;
  Saved saved;
  Screens screens;
  Placement expected;
};

// Sizes are those of the content, while a position is the outer corner of the frame. kThin
// therefore adds 2 to the width and 25 to the height, and the work area has to hold the sum.
TEST(WindowPlacement, TheWindowFitsTheWorkAreaFrameAndAllAndComesBackOnTheScreensPresent) {
  const Rect laptop{0, 32, 1024, 568};  // 1024x600 with a 32 px panel at the top
  const Rect large{0, 0, 1920, 1048};
  const Rect right_of_large{1920, 0, 1280, 1024};
  // On the laptop area the usual frame takes 8 by 44, which leaves 1016x524, while kThin leaves
  // 1022x543. A window of 900x650 in kThin covers 902x675, so on the large area it can stand at
  // 1920 - 902 = 1018 and 1048 - 675 = 373 at most, which is where the one left at 1500,900 ends
  // up. The minimum has to fit the smallest usable monitor, even if the window opens on a larger
  // one. A position that touches no monitor is dropped, but the saved size is kept.
  const std::vector<Case> cases{
      {"first run, large screen: the configured sizes", {}, one(large), {{1280, 860}, {380, 600}, std::nullopt, false}},
      {"first run, small screen: the usual frame fits too, and so does the minimum",
       {},
       one(laptop),
       {{1016, 524}, {380, 524}, std::nullopt, false}},
      {"the frame seen last time counts instead of the usual one",
       {std::nullopt, std::nullopt, kThin, false},
       one(laptop),
       {{1022, 543}, {380, 543}, std::nullopt, false}},
      {"a saved place that fits comes back as it was",
       {Size{900, 650}, Point{150, 90}, kThin, false},
       one(large),
       {{900, 650}, {380, 600}, Point{150, 90}, false}},
      {"maximised comes back maximised, over its own size and place",
       {Size{900, 650}, Point{150, 90}, kThin, true},
       one(large),
       {{900, 650}, {380, 600}, Point{150, 90}, true}},
      {"left partly off the screen: moved until the whole frame is on it",
       {Size{900, 650}, Point{1500, 900}, kThin, false},
       one(large),
       {{900, 650}, {380, 600}, Point{1018, 373}, false}},
      {"left on a larger screen: smaller, and on the one present now",
       {Size{1200, 900}, Point{650, 300}, kThin, false},
       one(laptop),
       {{1022, 543}, {380, 543}, Point{0, 32}, false}},
      {"left on a monitor that is gone: the window manager places it on the primary one",
       {Size{900, 650}, Point{4000, 100}, kThin, false},
       Screens{{large}, 0},
       {{900, 650}, {380, 600}, std::nullopt, false}},
      {"on the second monitor, where it overlaps most, and small enough for the smallest",
       {Size{1000, 900}, Point{2000, 50}, kThin, false},
       Screens{{large, right_of_large}, 0},
       {{1000, 900}, {380, 600}, Point{2000, 50}, false}},
      {"two monitors: the minimum fits the smaller one",
       {},
       Screens{{large, laptop}, 0},
       {{1280, 860}, {380, 524}, std::nullopt, false}},
      {"the primary monitor is the one a new window goes to",
       {},
       Screens{{large, laptop}, 1},
       {{1016, 524}, {380, 524}, std::nullopt, false}},
      {"a saved size below the minimum grows to it",
       {Size{10, 10}, std::nullopt, std::nullopt, false},
       one(large),
       {{380, 600}, {380, 600}, std::nullopt, false}},
      {"no usable work area: the sizes as configured and saved",
       {Size{900, 650}, Point{150, 90}, std::nullopt, false},
       Screens{{Rect{0, 0, 0, 0}, Rect{0, 0, 40, 3000}}, 0},
       {{900, 650}, {380, 600}, std::nullopt, false}},
      {"no monitor at all", {}, Screens{}, {{1280, 860}, {380, 600}, std::nullopt, false}},
      {"a primary index past the monitors: the first one",
       {},
       Screens{{laptop}, 7},
       {{1016, 524}, {380, 524}, std::nullopt, false}},
      {"monitors left of and above the origin",
       {Size{800, 600}, Point{-1900, -1000}, kThin, false},
       Screens{{Rect{-1920, -1080, 1920, 1080}, large}, 1},
       {{800, 600}, {380, 600}, Point{-1900, -1000}, false}},
  };
  for (const Case& c : cases) {
    const Placement placement = place(kConfigured, kMinimum, c.saved, c.screens);
    EXPECT_EQ(placement, c.expected) << c.what << ": " << describe(placement) << ", not " << describe(c.expected);
  }
}

TEST(WindowPlacement, WhereverThePlaceWasTheWholeWindowIsOnAScreen) {
  const std::vector<Rect> areas{{0, 32, 1024, 568}, {0, 0, 1920, 1048}, {1920, 200, 1280, 800}};
  const Screens screens{areas, 1};
  // The sweep covers the whole range of coordinates that a saved state may hold, in steps that
  // differ for x and y.
  for (int x = -kMaxCoordinate; x <= kMaxCoordinate; x += 24593) {
    for (int y = -kMaxCoordinate; y <= kMaxCoordinate; y += 31337) {
      // The sizes run from far below the minimum to far above any of the areas, so the placement
      // has to grow some windows and shrink others before it can move them.
      for (const Size size : {Size{1, 1}, Size{900, 650}, Size{kMaxCoordinate, kMaxCoordinate}}) {
        const Saved saved{size, Point{x, y}, kThin, false};
        const Placement p = place(kConfigured, kMinimum, saved, screens);
        if (!p.position) continue;  // the window manager places it
        // Both sides of the frame are added because the position is the frame's corner and the
        // size leaves the frame out.
        const int right = p.position->x + p.size.width + kThin.left + kThin.right;
        const int bottom = p.position->y + p.size.height + kThin.top + kThin.bottom;
        bool on_one = false;
        for (const Rect& a : areas) {
          // One area must hold the whole frame, so a window lying across two monitors does not
          // pass. An edge that just touches the area's edge does.
          on_one = on_one || (p.position->x >= a.x && p.position->y >= a.y && right <= a.x + a.width &&
                              bottom <= a.y + a.height);
        }
        EXPECT_TRUE(on_one) << x << "," << y << " " << describe(p);
      }
    }
  }
}

TEST(WindowPlacement, EverySavedFieldIsReadOnItsOwnAndBeyondReasonIsLeftOut) {
  struct Read {
    const char* json;
    Saved expected;
  };
  // Width and height count only as a pair, and so do x and y: a width of 900 without a height is
  // dropped, while the position beside it stays. A frame needs all four sides in range.
  // Coordinates are accepted up to 1048576 in either direction, that value included.
  // 18446744073709551615 is the largest unsigned 64-bit number and would become -1 if it were
  // simply narrowed to a signed integer.
  const std::vector<Read> cases{
      {R"({"width":900,"height":650,"x":150,"y":90,"frame":{"left":1,"right":1,"top":21,"bottom":4},"maximized":true})",
       {Size{900, 650}, Point{150, 90}, kThin, true}},
      {R"({"width":900,"height":650})", {Size{900, 650}, std::nullopt, std::nullopt, false}},
      {R"({"width":900,"x":-20,"y":-30})", {std::nullopt, Point{-20, -30}, std::nullopt, false}},
      {R"({"width":0,"height":650})", {}},
      {R"({"width":900.5,"height":650})", {}},
      {R"({"width":"900","height":650})", {}},
      {R"({"width":1e12,"height":-3,"x":1e30,"y":0})", {}},
      {R"({"width":18446744073709551615,"height":650})", {}},
      {R"({"x":-1048577,"y":0})", {}},
      {R"({"x":-1048576,"y":1048576})", {std::nullopt, Point{-1048576, 1048576}, std::nullopt, false}},
      {R"({"frame":{"left":1,"right":1,"top":500,"bottom":4}})", {}},
      {R"({"frame":[1,1,21,4]})", {}},
      {R"({"frame":{"left":-1,"right":1,"top":21,"bottom":4}})", {}},
      {R"({"maximized":"yes"})", {}},
      {R"({"maximized":1})", {}},
      {R"([900,650])", {}},
      {R"(not json)", {}},
      {"", {}},
  };
  for (const Read& c : cases) EXPECT_EQ(read_saved(c.json), c.expected) << c.json;
}

TEST(WindowPlacement, WhatIsWrittenReadsBack) {
  // The three states are an empty one, a full one with a negative x, and one whose size takes 1
  // and kMaxCoordinate, which must both be accepted on reading.
  for (const Saved& saved : {Saved{}, Saved{Size{900, 650}, Point{-150, 90}, kThin, true},
                             Saved{Size{1, kMaxCoordinate}, std::nullopt, std::nullopt, false}}) {
    EXPECT_EQ(read_saved(write_saved(saved)), saved) << write_saved(saved);
  }
}

}  // namespace

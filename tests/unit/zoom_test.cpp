/*
 * Checks next_level, which moves a zoom level to the neighbouring step or back to 1.0. One test
 * compares single moves with a table, the other walks up the steps and back.
 */
#include "core/zoom.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using brindel::zoom::next_level;
using brindel::zoom::Step;

struct Case {
  double current;
  Step step;
  double expected;
};

TEST(Zoom, StepsWithinBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Levels out of range land on the nearest bound whatever the direction: 9.0 zoomed out gives
  // 3.0, and 0.1 zoomed in gives 0.5.
  const Case cases[] = {
      {1.0, Step::In, 1.1},    {1.1, Step::In, 1.25},   {2.5, Step::In, 3.0},   {3.0, Step::In, 3.0},
      {7.0, Step::In, 3.0},    {1.0, Step::Out, 0.9},   {0.67, Step::Out, 0.5}, {0.5, Step::Out, 0.5},
      {0.1, Step::Out, 0.5},   {9.0, Step::Out, 3.0},   {0.1, Step::In, 0.5},
      // Between two steps: the neighbour in the step's direction.
      {1.3, Step::In, 1.5},    {1.3, Step::Out, 1.25},
      // The web view's doubles near a step count as that step.
      {1.0999999, Step::In, 1.25}, {0.9000001, Step::Out, 0.8},
      {2.7, Step::Reset, 1.0}, {1.0, Step::Reset, 1.0}, {nan, Step::In, 1.0},    {inf, Step::Out, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(next_level(c.current, c.step), c.expected)
        << "from " << c.current << " step " << static_cast<int>(c.step);
  }
}

TEST(Zoom, InThenOutReturnsToEveryStep) {
  for (double level = 0.5; level <= 3.0;) {
    const double up = next_level(level, Step::In);
    // At the top step zooming in returns the same level; without this exit the loop would never
    // end.
    if (up == level) break;
    EXPECT_DOUBLE_EQ(next_level(up, Step::Out), level);
    level = up;
  }
}

}  // namespace

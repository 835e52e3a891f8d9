#pragma once
// Page zoom in the steps users know from browsers. The zoom level is the window's own:
// it starts at 1 with every run and is never stored.
namespace brindel::zoom {

inline constexpr double kMinimum = 0.5;
inline constexpr double kMaximum = 3.0;

enum class Step { In, Out, Reset };

// The level after `step` from `current`: the next larger (or smaller) of the usual steps,
// within [kMinimum, kMaximum]; Reset gives 1. A level between two steps moves to the
// nearer neighbour in the step's direction; a level outside the range (or not a number)
// comes back inside it.
[[nodiscard]] double next_level(double current, Step step) noexcept;

}  // namespace brindel::zoom

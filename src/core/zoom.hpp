#pragma once
// Page zoom in the steps users know from browsers. The zoom level is the window's own; it
// is kept from one run to the next in the state file, as browsers keep it.
#include <optional>
#include <string>
#include <string_view>

namespace brindel::zoom {

inline constexpr double kMinimum = 0.5;
inline constexpr double kMaximum = 3.0;

enum class Step { In, Out, Reset };

// The level after `step` from `current`: the next larger (or smaller) of the usual steps,
// within [kMinimum, kMaximum]; Reset gives 1. A level between two steps moves to the
// nearer neighbour in the step's direction; a level outside the range (or not a number)
// comes back inside it.
[[nodiscard]] double next_level(double current, Step step) noexcept;

// The name of its entry in the state file.
inline constexpr std::string_view kEntry = "zoom";

// The level an entry keeps: a number within [kMinimum, kMaximum]; anything else is none
// (the page starts at 1).
[[nodiscard]] std::optional<double> read_level(std::string_view json);
[[nodiscard]] std::string write_level(double level);

}  // namespace brindel::zoom

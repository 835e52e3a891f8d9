#include "core/zoom.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

namespace brindel::zoom {
namespace {

constexpr std::array<double, 13> kSteps{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels this close to a step count as that step (the web view hands back doubles).
constexpr double kSlack = 0.005;

}  // namespace

double next_level(double current, Step step) noexcept {
  if (step == Step::Reset || !std::isfinite(current)) return 1.0;
  if (step == Step::In) {
    for (double level : kSteps) {
      if (level > current + kSlack) return level;
    }
    return kMaximum;
  }
  for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
    if (*it < current - kSlack) return *it;
  }
  return kMinimum;
}

std::optional<double> read_level(std::string_view text) {
  const auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!value.is_number()) return std::nullopt;
  const double level = value.get<double>();
  if (!std::isfinite(level) || level < kMinimum - kSlack || level > kMaximum + kSlack) return std::nullopt;
  return std::clamp(level, kMinimum, kMaximum);
}

std::string write_level(double level) {
  if (!std::isfinite(level)) level = 1.0;
  // Two decimals: the steps have no more, and a level like 1.1000000000000001 reads badly.
  return nlohmann::json(std::round(std::clamp(level, kMinimum, kMaximum) * 100.0) / 100.0).dump();
}

}  // namespace brindel::zoom

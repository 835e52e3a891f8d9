// The shell with a configuration that holds no window entry: start-up must fail cleanly.
#include "core/config.hpp"
#include "app/run.hpp"

namespace {
brindel::Configuration without_windows() {
  auto config = brindel::default_configuration();
  config.windows.clear();
  return config;
}
}  // namespace

int main() { brindel::run_with(without_windows); }

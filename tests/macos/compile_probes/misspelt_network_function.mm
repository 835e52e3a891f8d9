// Must not compile: the network monitor's handler set through a function the Network
// framework does not have. The control build names the framework's function and must
// compile.
#include "platform/macos/sdk.hpp"

void probe(nw_path_monitor_t monitor) {
#ifdef BRINDEL_PROBE_CONTROL
  nw_path_monitor_set_update_handler(monitor, ^(nw_path_t path) {
#else
  nw_path_monitor_set_update_handlr(monitor, ^(nw_path_t path) {
#endif
    (void)path;
  });
}

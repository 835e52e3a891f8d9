// The program the user starts (see platform/linux/start/launch.hpp). The shell it runs lives
// in libexec when installed, and beside it in a build folder.
#include "platform/linux/start/launch.hpp"

int main(int, char** argv) {
  return brindel::start::launch({BRINDEL_SHELL_FROM_BINDIR, BRINDEL_SHELL_IN_BUILD}, argv);
}

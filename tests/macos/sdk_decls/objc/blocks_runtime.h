// GNUstep's headers ask for libobjc2's blocks header; Debian's blocks runtime is Block.h.
#include <Block.h>

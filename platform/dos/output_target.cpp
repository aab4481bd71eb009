#include "platform/output_target.h"

namespace tarvo {

// The palmtop's output names are files (a device name such as CON is the
// user's own choice there).
int16_t OutputLeadsToTerminal(const char*) { return 0; }

}  // namespace tarvo

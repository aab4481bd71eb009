// Where an output name leads, asked before anything is written to it.
#pragma once

#include <cstdint>

namespace tarvo {

// 1 when the name leads, through any links, to a terminal (as /dev/stdout
// does when standard output is one); 0 for every other target, also for a
// name that reaches nothing. Nothing is created or changed. On MS-DOS
// always 0.
int16_t OutputLeadsToTerminal(const char* name);

}  // namespace tarvo

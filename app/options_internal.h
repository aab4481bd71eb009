// The pieces of the option reading its tests call.
#pragma once

#include <cstdint>

#include "app/options.h"

namespace tarvo {

// The request of one argument, as FirstInfoRequest reads each.
InfoRequest InfoRequestOf(const char* argument);

// A decimal option value: white space, an optional sign, digits accumulated
// in 32 bits with wrap-around; the low 16 bits as a signed number.
int16_t ReadOptionNumber(const char* text);

}  // namespace tarvo

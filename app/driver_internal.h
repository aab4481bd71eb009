// The pieces of the driver its tests call.
#pragma once

#include <cstdint>

namespace tarvo {

// What an argument asks for before any run: "/?", "-h" and "--help" the
// usage, "--version" the version line. Only the whole argument counts.
enum class InfoRequest : int16_t { None, Usage, Version };
InfoRequest InfoRequestOf(const char* argument);
// The first argument of argv (element 0 is the program) that asks for one.
InfoRequest FirstInfoRequest(int argc, const char* const* argv);

}  // namespace tarvo

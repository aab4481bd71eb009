// The command-line options: the settings each argument gives, the requests
// for the usage or the version, and the hints for a mistyped option.
#pragma once

#include <cstdint>

#include "app/run_settings.h"
#include "platform/console.h"

namespace tarvo {

// Examines one argument and changes the settings. Unlisted arguments are
// passed over; an out-of-range value falls back, an /E that is neither /EN
// nor /EY changes nothing and an /OF name of an unknown extension gets a BMP
// file, each said by a notice on the console's notices in the run's language
// (where the build carries the notices).
void CheckCommandlineParam(RunSettings& settings, Console& console, const char* argument);

// What an argument asks for before any run: "/?", "-h" and "--help" the
// usage, "--version" the version line. Only the whole argument counts.
enum class InfoRequest : int16_t { None, Usage, Version };
// The first argument of argv (element 0 is the program) that asks for one.
InfoRequest FirstInfoRequest(int argc, const char* const* argv);

// The hints for argv[index] where it looks like a mistake the usage answers:
// a value written apart from its option ("/IT Hello"), and an option written
// with '-' (said once a run, dashHinted keeping count). They go to the
// console's notices; the run goes on as the arguments say.
void HintMistake(const RunSettings& settings, Console& console, int argc, const char* const* argv, int index,
                 bool& dashHinted);

}  // namespace tarvo

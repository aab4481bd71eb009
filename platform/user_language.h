// The language the user reads the program's messages in, as this machine's
// settings choose it.
#pragma once

#include <cstdint>

namespace tarvo {

// The program's own language is Japanese; English is the one translation.
enum class UserLanguage : int16_t { Japanese = 0, English = 1 };

// From the locale variables of the environment, as GNU gettext reads them
// for LC_MESSAGES: LANGUAGE first, unless the locale is C or POSIX; then
// LC_ALL, LC_MESSAGES and LANG. Japanese only where they ask for Japanese;
// English everywhere else, an unset locale included. No locale needs to be
// installed for English; Japanese on a terminal needs the locale's character
// set to show it (UTF-8 or Shift_JIS), else the terminal reads English. On
// MS-DOS always Japanese.
UserLanguage HostUserLanguage();

}  // namespace tarvo
